// The script editor: QScintilla with the SQL lexer set up for Oracle scripts (comments grey,
// console commands navy, strings green), a monospace font and line numbers in maroon; its time
// per key does not grow with the length of the text.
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

    // textChanged comes once the event that changed the text is done; this sends it now for a
    // change already made (the editing calls below do so themselves).
    void NoteChanges();
    void setText(const QString& text) override;
    void clear() override;
    void append(const QString& text) override;
    void insert(const QString& text) override;
    void replaceSelectedText(const QString& text) override;
    void removeSelectedText() override;
    void undo() override;
    void redo() override;
    void cut() override;
    void paste() override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    void WatchChanges();
    // The line-number margin keeps room for the last line's number.
    void FitLineNumbers();

    bool changePending_ = false;
    int numberDigits_ = 0;
};

}  // namespace tvx
