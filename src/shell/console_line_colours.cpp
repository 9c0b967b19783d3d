#include "shell/console_line_colours.h"

#include <Qsci/qsciscintilla.h>

#include <QTimer>

#include "engine/oracle_command.h"
#include "engine/parse_script.h"

namespace tvx {

TConsoleLineColours::TConsoleLineColours(QsciScintilla* editor)
    : QObject(editor), editor_(editor), timer_(new QTimer(this))
{
    constexpr unsigned long kTextFore = 17;  // INDIC_TEXTFORE
    editor_->SendScintilla(QsciScintilla::SCI_INDICSETSTYLE, kIndicator, kTextFore);
    editor_->SendScintilla(QsciScintilla::SCI_INDICSETFORE, kIndicator, QColor(0, 0, 128));
    timer_->setSingleShot(true);
    timer_->setInterval(300);
    connect(timer_, &QTimer::timeout, this, &TConsoleLineColours::Refresh);
    connect(editor_, &QsciScintilla::textChanged, timer_, qOverload<>(&QTimer::start));
}

void TConsoleLineColours::Refresh()
{
    const long length = editor_->SendScintilla(QsciScintilla::SCI_GETLENGTH);
    editor_->SendScintilla(QsciScintilla::SCI_SETINDICATORCURRENT, kIndicator);
    editor_->SendScintilla(QsciScintilla::SCI_INDICATORCLEARRANGE, 0ul, length);
    if (length > kMaxBytes)
        return;
    const auto* text = reinterpret_cast<const char*>(editor_->SendScintilla(QsciScintilla::SCI_GETCHARACTERPOINTER));
    const int lines = editor_->lines();
    for (const ParsedCommand& command : ParseScript(std::string_view(text, static_cast<size_t>(length)))) {
        if (!IsConsoleKind(command.kind) || command.line < 0)
            continue;
        // The command's line, and those a final "-" carries it on to.
        for (int line = command.line; line < lines; ++line) {
            const unsigned long start = static_cast<unsigned long>(
                editor_->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
            const long end = editor_->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
            editor_->SendScintilla(QsciScintilla::SCI_INDICATORFILLRANGE, start, end - static_cast<long>(start));
            if (!editor_->text(line).trimmed().endsWith(" -"))
                break;
        }
    }
}

}  // namespace tvx
