// Console command lines (SET, SPOOL, CONNECT, DESC, PROMPT ...) shown navy from end to end in a
// script editor. Which lines they are is what the engine's own parser says, read again after
// each pause in typing; texts too long to parse between keystrokes keep the lexer's colours.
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
    // Colours the lines now (tests; otherwise after a pause).
    void Refresh();

private:
    QsciScintilla* editor_;
    QTimer* timer_;
};

}  // namespace tvx
