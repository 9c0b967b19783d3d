// The editor with a large script, timed as a user sees it: from an event to the end of the paint
// it causes, with the window's own event loop painting (no forced repaints). Opening a file of
// 1,000,000 lines / 50 MB until the window is painted and editable, typing at its end (each key
// until painted), the colouring of console command lines after a pause, the command list, and the
// object-name list of a schema of 2,000 tables from the cache; beside the same on a bare
// QScintilla editor loading the same bytes (the editing component without the program around it).
// Each figure is wall time, with the process's CPU time beside it (the machine may be shared).
//
//     Xvfb :97 -screen 0 1280x900x24 &
//     DISPLAY=:97 QT_QPA_PLATFORM=xcb build/release/bench/bench_editor [LINES]
#include <Qsci/qsciscintilla.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "data/desktop_drivers.h"
#include "data/main_dm.h"
#include "oracle/query.h"
#include "oracle/session.h"
#include "shell/completion_popup.h"
#include "shell/console_line_colours.h"
#include "shell/editor_assist.h"
#include "shell/main_form.h"
#include "shell/program_setup.h"
#include "shell/script_editor.h"
#include "shell/script_files.h"

namespace {

double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct Figure {
    double wall = 0, cpu = 0;
    bool painted = false;
};

// Ends `loop` once a paint of the watched widget is finished (the paint runs inside the event
// that delivers it: a zero timer started then fires after it). The loop sleeps while it waits,
// so the process's CPU time is the work the program did.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    QEventLoop* loop = nullptr;
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && loop) {
            painted = true;
            QTimer::singleShot(0, loop, &QEventLoop::quit);
        }
        return false;
    }
};

// Runs `action`, then the event loop until `watch` saw a paint (at most `limitMs`); the time of both.
Figure untilPainted(PaintWatch& watch, const std::function<void()>& action, int limitMs = 30000)
{
    QEventLoop loop;
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    watch.loop = &loop;
    watch.painted = false;
    QElapsedTimer t;
    t.start();
    const double cpu = processCpuMs();
    action();
    loop.exec();
    watch.loop = nullptr;
    return {static_cast<double>(t.nsecsElapsed()) / 1e6, processCpuMs() - cpu, watch.painted};
}

// Lets the event loop finish what is pending (paints, timers) without timing it.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QByteArray script(int lines)
{
    QByteArray text;
    text.reserve(static_cast<qsizetype>(lines) * 52);
    for (int i = 0; i < lines; ++i) {
        const QString n = QString("%1").arg(i % 100000, 6, 10, QChar('0'));
        // A console command every tenth line, as install scripts have.
        text += (i % 10 == 9 ? QString("PROMPT шаг %1\n").arg(n) : QString("SELECT col_%1, 'текст %1' FROM tab_%1 t;\n").arg(n))
                    .toUtf8();
    }
    return text;
}

// Types `keys` letters at the end of the text, each posted as the window system would and timed
// until the editor has painted it; the gap between keys lets pending timers run, as between keys.
std::vector<Figure> typeAtEnd(QsciScintilla* editor, int keys)
{
    editor->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
    PaintWatch watch(editor->viewport());
    settle(200);
    std::vector<Figure> times;
    for (int i = 0; i < keys; ++i) {
        const QString text(QChar('a' + i % 26));
        times.push_back(untilPainted(watch, [&] {
            QApplication::postEvent(editor, new QKeyEvent(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, text));
        }));
        settle(i % 20 == 19 ? 400 : 30);  // now and then a pause long enough for the idle work
    }
    return times;
}

void report(const char* who, Figure open, std::vector<Figure> keys)
{
    std::vector<double> wall, cpu;
    for (const Figure& key : keys) {
        wall.push_back(key.wall);
        cpu.push_back(key.cpu);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("%-18s open %7.1f ms (cpu %7.1f)   key median %6.2f ms (cpu %6.2f)   key max %6.2f ms (cpu %6.2f)\n",
                who, open.wall, open.cpu, wall[wall.size() / 2], cpu[cpu.size() / 2], wall.back(), cpu.back());
}

void line(const char* what, Figure f)
{
    std::printf("%-18s %s: %.2f ms (cpu %.2f)%s\n", "", what, f.wall, f.cpu, f.painted ? "" : " NOT PAINTED");
}

// A sandbox whose user owns `tables` tables.
void makeSchema(const std::string& logon, int tables)
{
    tvx::oracle::Session session;
    session.LogonUsername = logon;
    session.logOn();
    tvx::oracle::Query query(&session);
    for (int i = 0; i < tables; ++i) {
        query.setSQL("create table table_" + std::to_string(1000 + i) + " (id number, name varchar2(30))");
        query.execute();
    }
    session.logOff();
}

void benchProgram(const QString& path, int keys)
{
    tvx::TMainDM dm;
    tvx::TMainForm form(dm);
    form.Files()->AskSave = [](const QString&) { return tvx::TScriptFiles::Discard; };
    form.Files()->AskRestore = [] { return false; };
    if (!form.Start({"scott/tiger@SANDBOX:BENCH"}))
        std::exit(1);
    form.resize(1000, 700);
    form.show();
    form.Editor()->setFocus();
    settle(500);
    PaintWatch watch(form.Editor()->viewport());
    const Figure open = untilPainted(watch, [&] { form.Files()->Open(path); });
    report("tarvex editor", open, typeAtEnd(form.Editor(), keys));

    auto* colours = form.Editor()->findChild<tvx::TConsoleLineColours*>();
    line("console lines coloured after a pause", untilPainted(watch, [&] { colours->Refresh(); }, 500));
    // The command list on a new line, where every entry fits.
    untilPainted(watch, [&] {
        QApplication::postEvent(form.Editor(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r"));
    });
    auto ctrlSpace = [&] {
        QApplication::postEvent(form.Editor(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::ControlModifier));
    };
    PaintWatch popupWatch(form.Assist()->Popup()->viewport());
    line("command list shown", untilPainted(popupWatch, ctrlSpace));
    form.Assist()->Close();

    // The names are read once (in the background), then come from the cache.
    form.Editor()->setText("select * from ");
    form.Editor()->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
    untilPainted(popupWatch, ctrlSpace);
    form.Assist()->Close();
    settle(200);
    const Figure names = untilPainted(popupWatch, ctrlSpace);
    std::printf("%-18s 2,000-table object list shown from the cache: %.2f ms (cpu %.2f), %d entries\n", "",
                names.wall, names.cpu, form.Assist()->Popup()->count());
    form.Assist()->Close();
}

void benchBare(const QString& path, int keys)
{
    QsciScintilla bare;
    bare.resize(1000, 500);
    bare.show();
    settle(300);
    PaintWatch watch(bare.viewport());
    const Figure open = untilPainted(watch, [&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        bare.SendScintilla(QsciScintilla::SCI_SETCODEPAGE, 65001ul);
        bare.SendScintilla(QsciScintilla::SCI_SETTEXT, 0ul, bytes.constData());
    });
    report("bare QScintilla", open, typeAtEnd(&bare, keys));
}

}  // namespace

int main(int argc, char* argv[])
{
    tvx::PrepareProcess();
    QTemporaryDir home;
    const QByteArray dir = home.path().toUtf8();
    setenv("TARVEX_SANDBOX_DIR", dir.constData(), 1);
    setenv("TARVEX_SANDBOX_KDF", "fast", 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").constData(), 1);
    QApplication app(argc, argv);
    tvx::SetUpApplication();
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int keys = argc > 2 ? std::atoi(argv[2]) : 100;
    const QString path = home.filePath("big.sql");
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(script(lines));
    }
    std::printf("%d lines, %.1f MB\n", lines, static_cast<double>(QFile(path).size()) / 1e6);
    tvx::RegisterDesktopDrivers();
    makeSchema("scott/tiger@SANDBOX:BENCH", 2000);
    benchProgram(path, keys);
    benchBare(path, keys);
    return 0;
}
