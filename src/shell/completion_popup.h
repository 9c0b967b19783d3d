// The list a completion shows under the caret: two columns (category, then the entry with its
// bold words), Tahoma 11 pixels, 450 pixels wide. It never takes the keyboard: the editor keeps
// the focus and its owner passes it the navigation keys.
#pragma once

#include <QListWidget>

#include "shell/completion_entries.h"

namespace tvx {

class TCompletionPopup : public QListWidget {
    Q_OBJECT
public:
    explicit TCompletionPopup(QWidget* parent);

    void SetEntries(const QList<CompletionEntry>& entries);
    // The chosen entry, or null when the list is empty.
    const CompletionEntry* Current() const;
    int CategoryWidth() const { return categoryWidth_; }

private:
    QList<CompletionEntry> entries_;
    int categoryWidth_ = 0;
};

}  // namespace tvx
