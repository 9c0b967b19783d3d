// Console command lines (SET, SPOOL, CONNECT, DESC, PROMPT ...) shown navy from end to end in a
// script editor. Which lines they are is what the engine's own parser says, read again after
// each pause in typing. A text too long to parse between keystrokes has only the lines on the
// screen coloured (again after each scroll), parsed from the end of a statement a little above.
#pragma once

#include <QObject>

class QsciScintilla;
class QTimer;

namespace tvx {

class TConsoleLineColours : public QObject {
    Q_OBJECT
public:
    explicit TConsoleLineColours(QsciScintilla* editor);

    static constexpr int kIndicator = 8;  // the first indicator left to containers
    static constexpr long kMaxBytes = 512 * 1024;
    static constexpr int kLinesAbove = 300;  // how far up a statement's end is looked for
    // Colours the lines now (tests; otherwise after a pause).
    void Refresh();

private:
    // Colours the console commands of lines [first, last], parsed from line `from`.
    void Colour(int from, int first, int last);
    // The line a parse of the lines from `line` on can start at: one after a statement's end.
    int StatementStartAbove(int line) const;

    QsciScintilla* editor_;
    QTimer* timer_;
    QTimer* scrolled_;
};

}  // namespace tvx
