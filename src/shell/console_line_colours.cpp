#include "shell/console_line_colours.h"

#include <Qsci/qsciscintilla.h>

#include <QTimer>

#include "engine/oracle_command.h"
#include "engine/parse_script.h"

namespace tvx {

TConsoleLineColours::TConsoleLineColours(QsciScintilla* editor)
    : QObject(editor), editor_(editor), timer_(new QTimer(this)), scrolled_(new QTimer(this))
{
    constexpr unsigned long kTextFore = 17;  // INDIC_TEXTFORE
    editor_->SendScintilla(QsciScintilla::SCI_INDICSETSTYLE, kIndicator, kTextFore);
    editor_->SendScintilla(QsciScintilla::SCI_INDICSETFORE, kIndicator, QColor(0, 0, 128));
    timer_->setSingleShot(true);
    timer_->setInterval(300);
    connect(timer_, &QTimer::timeout, this, &TConsoleLineColours::Refresh);
    connect(editor_, &QsciScintilla::textChanged, timer_, qOverload<>(&QTimer::start));
    scrolled_->setSingleShot(true);
    scrolled_->setInterval(20);
    connect(scrolled_, &QTimer::timeout, this, &TConsoleLineColours::Refresh);
    connect(editor_, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        constexpr int kScrolled = 0x4;  // SC_UPDATE_V_SCROLL
        if ((updated & kScrolled) && editor_->SendScintilla(QsciScintilla::SCI_GETLENGTH) > kMaxBytes)
            scrolled_->start();
    });
}

void TConsoleLineColours::Refresh()
{
    const long length = editor_->SendScintilla(QsciScintilla::SCI_GETLENGTH);
    const int lines = editor_->lines();
    if (length <= kMaxBytes) {
        Colour(0, 0, lines - 1);
        return;
    }
    const auto top = static_cast<unsigned long>(editor_->SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE));
    const int first = static_cast<int>(editor_->SendScintilla(QsciScintilla::SCI_DOCLINEFROMVISIBLE, top));
    const int shown = static_cast<int>(editor_->SendScintilla(QsciScintilla::SCI_LINESONSCREEN));
    Colour(StatementStartAbove(first), first, qMin(lines - 1, first + shown + 1));
}

int TConsoleLineColours::StatementStartAbove(int line) const
{
    for (int above = line - 1; above >= 0 && above >= line - kLinesAbove; --above) {
        const QString text = editor_->text(above).trimmed();
        if (text.isEmpty() || text.endsWith(';') || text == "/")
            return above + 1;
    }
    return qMax(0, line - kLinesAbove);
}

void TConsoleLineColours::Colour(int from, int first, int last)
{
    if (last < first)
        return;
    auto position = [this](int line) {
        return editor_->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    };
    auto lineEnd = [this](int line) {
        return editor_->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    };
    const long start = position(from), end = lineEnd(last);
    editor_->SendScintilla(QsciScintilla::SCI_SETINDICATORCURRENT, kIndicator);
    editor_->SendScintilla(QsciScintilla::SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(start), end - start);
    const auto* text = reinterpret_cast<const char*>(editor_->SendScintilla(
        QsciScintilla::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start));
    for (const ParsedCommand& command : ParseScript(std::string_view(text, static_cast<size_t>(end - start)))) {
        if (!IsConsoleKind(command.kind) || command.line < 0)
            continue;
        // The command's line, and those a final "-" carries it on to.
        for (int line = from + command.line; line <= last; ++line) {
            const long lineStart = position(line);
            if (line >= first)
                editor_->SendScintilla(QsciScintilla::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(lineStart),
                                       lineEnd(line) - lineStart);
            if (!editor_->text(line).trimmed().endsWith(" -"))
                break;
        }
    }
}

}  // namespace tvx
