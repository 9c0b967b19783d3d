// The output pane: shows the engine's fragments with their colours, sizes and styles, appending
// each batch as it arrives; the document is never rebuilt after a run.
#pragma once

#include <QPlainTextEdit>

#include "data/output_queue.h"

namespace tvx {

class TOutputPane : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TOutputPane(QWidget* parent);

    // Appends the fragments and puts the caret at the end of the text.
    void Append(const OutputBatch& batch);
    // The font the pane shows 10-point text in; other sizes scale from it.
    static QFont PaneFont();
};

}  // namespace tvx
