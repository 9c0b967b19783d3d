// The script editor: QScintilla with the SQL lexer set up for Oracle scripts (comments grey,
// console commands navy, strings green), a monospace font and line numbers in maroon.
#pragma once

#include <Qsci/qsciscintilla.h>

namespace tvx {

class TScriptEditor : public QsciScintilla {
    Q_OBJECT
public:
    // readOnly: the history dialog's viewer, which shows a text with the same colouring.
    explicit TScriptEditor(QWidget* parent, bool readOnly = false);

    // Frees keys the window's actions use (Ctrl+T, Ctrl+E ...) from the editor's own commands.
    void ReleaseKeys(const QList<QKeySequence>& keys);
    // Whether the text changed since SetUnmodified.
    bool Modified() const { return isModified(); }
    // The text as UTF-8 bytes, line ends as they stand, without a copy through QString.
    QByteArray Bytes() const;
    // Replaces the text by UTF-8 bytes (a 50 MB script loads without a detour through QString).
    void SetBytes(const QByteArray& utf8);
};

}  // namespace tvx
