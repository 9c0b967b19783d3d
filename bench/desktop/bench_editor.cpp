// The editor with a large script: opening a file of 1,000,000 lines / 50 MB until the window is
// editable, typing at its end (time per key, the slowest key), and opening the command list;
// beside the same on a bare QScintilla editor loading the same bytes (the editing component
// itself, without the program around it).
//
//     QT_QPA_PLATFORM=offscreen build/release/bench/bench_editor [LINES]
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "data/main_dm.h"
#include "shell/completion_popup.h"
#include "shell/editor_assist.h"
#include "shell/main_form.h"
#include "shell/program_setup.h"
#include "shell/script_editor.h"
#include "shell/script_files.h"

namespace {

double ms(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

QByteArray script(int lines)
{
    QByteArray text;
    text.reserve(static_cast<qsizetype>(lines) * 52);
    for (int i = 0; i < lines; ++i)
        text += QString("SELECT col_%1, 'текст %1' FROM tab_%1 t;\n").arg(i % 100000, 6, 10, QChar('0')).toUtf8();
    return text;
}

// Types `keys` characters at the end of the text; the time of each key until painted.
std::vector<double> typeAtEnd(QsciScintilla* editor, int keys)
{
    editor->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
    std::vector<double> times;
    for (int i = 0; i < keys; ++i) {
        QElapsedTimer t;
        t.start();
        const QString text(QChar('a' + i % 26));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, text);
        QApplication::sendEvent(editor, &press);
        editor->viewport()->repaint();
        QApplication::processEvents();
        times.push_back(ms(t));
    }
    return times;
}

void report(const char* who, double openMs, std::vector<double> keys)
{
    std::sort(keys.begin(), keys.end());
    std::printf("%-24s open %8.1f ms   key median %6.2f ms   key max %6.2f ms\n", who, openMs, keys[keys.size() / 2],
                keys.back());
}

}  // namespace

int main(int argc, char* argv[])
{
    tvx::PrepareProcess();
    QApplication app(argc, argv);
    tvx::SetUpApplication();
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    const QString path = dir.filePath("big.sql");
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(script(lines));
    }
    std::printf("%d lines, %.1f MB\n", lines, static_cast<double>(QFile(path).size()) / 1e6);

    tvx::TMainDM dm;
    tvx::TMainForm form(dm);
    form.resize(1000, 700);
    form.show();
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    form.Files()->Open(path);
    form.Editor()->setFocus();
    form.Editor()->viewport()->repaint();
    QApplication::processEvents();
    const double open = ms(t);
    report("tarvex editor", open, typeAtEnd(form.Editor(), 200));
    t.restart();
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::ControlModifier);
    QApplication::sendEvent(form.Editor(), &space);
    QApplication::processEvents();
    std::printf("%-24s command list shown after %.2f ms (%s)\n", "", ms(t),
                form.Assist()->IsOpen() ? "open" : "not open");

    // The object list of a schema of 2,000 tables, from the cache: narrowing, filling, painting.
    QList<tvx::CompletionEntry> tables;
    for (int i = 0; i < 2000; ++i) {
        const QString name = QString("TABLE_%1").arg(i, 4, 10, QChar('0'));
        tables.append({name.toLower(), "Объект \\column{}\\style{+B}" + name + "\\style{-B}"});
    }
    tvx::TCompletionPopup popup(&form);
    t.restart();
    popup.SetEntries(tvx::Narrowed(tables, ""));
    popup.show();
    popup.repaint();
    QApplication::processEvents();
    std::printf("%-24s 2,000 object names shown after %.2f ms\n", "", ms(t));

    QsciScintilla bare;
    bare.resize(1000, 500);
    bare.show();
    QApplication::processEvents();
    t.restart();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    bare.SendScintilla(QsciScintilla::SCI_SETCODEPAGE, 65001ul);
    bare.SendScintilla(QsciScintilla::SCI_SETTEXT, 0ul, bytes.constData());
    bare.viewport()->repaint();
    QApplication::processEvents();
    const double bareOpen = ms(t);
    report("bare QScintilla", bareOpen, typeAtEnd(&bare, 200));
    form.Files()->AskSave = [](const QString&) { return tvx::TScriptFiles::Discard; };
    return 0;
}
