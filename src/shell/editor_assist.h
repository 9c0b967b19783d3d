// The editor's assistance: the command list (Ctrl+Space) and the constructs list (Ctrl+J), their
// insertion handler and placeholder jump, and column names dropped from the result grid.
#pragma once

#include <QObject>
#include <optional>

class QKeyEvent;

#include "shell/completion_entries.h"

namespace tvx {

class TScriptEditor;
class TCompletionPopup;
class TObjectNames;

// Marks a drag of a grid column title (its text is the column's name), for drags whose source
// widget is not known (from another window of the program).
inline constexpr const char* kColumnMime = "application/x-tarvex-grid-column";

class TEditorAssist : public QObject {
    Q_OBJECT
public:
    enum List { Commands, Constructs };
    TEditorAssist(TScriptEditor* editor, QWidget* popupParent);

    // Where the command list finds the session's object and column names (none: templates only).
    void SetObjectNames(TObjectNames* names);

    // Opens a list narrowed by the word before the caret (nothing opens when no entry matches).
    void Open(List list);
    // Inserts the current entry in place of the word being completed.
    void Complete();
    void Close();
    bool IsOpen() const;
    TCompletionPopup* Popup() const { return popup_; }
    const QList<CompletionEntry>& Entries(List list) const { return list == Commands ? commands_ : constructs_; }

    // Inserts `entry` for the word before the caret, as choosing it in `list` does.
    void Insert(const CompletionEntry& entry, List list);
    // A column name from the grid, at the editor position of `point`, as one undoable step.
    void DropColumnName(const QString& name, const QPoint& point);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The word before the caret and where it begins (a byte position of the editor).
    QString WordBeforeCaret(long* start) const;
    void Renarrow();
    bool Refill();
    // After FROM, JOIN, UPDATE, INTO or DESC: the object names; after "alias.": the columns of
    // its table. Nothing when the caret is elsewhere, or (a read started) the names are not in yet.
    std::optional<QList<CompletionEntry>> NameEntries(long wordStart, bool* pending);
    void Place();
    bool HandleKey(QKeyEvent* key);
    bool HandleDrop(QEvent* event);

    TScriptEditor* editor_;
    TCompletionPopup* popup_;
    QList<CompletionEntry> commands_, constructs_;
    List open_ = Commands;
    TObjectNames* names_ = nullptr;
    bool waitingForNames_ = false;  // Ctrl+Space came before the names: they open the list
    bool namesShown_ = false;
};

}  // namespace tvx
