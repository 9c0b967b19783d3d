// The grid of the Table page (`DBGrid`): the last table-view result, copy, column moving and
// sizing, and dragging a column's name out of its title toward the editor.
#pragma once

#include <QPoint>
#include <QTableView>

class QMimeData;

namespace tvx {

class TResultGridModel;

// The MIME type of a dragged column title; its text is the field's name.
inline constexpr const char* kFieldNameMime = "application/x-tarvex-field";

class TResultGrid : public QTableView {
    Q_OBJECT
public:
    explicit TResultGrid(QWidget* parent = nullptr);
    TResultGridModel* Model() const { return model_; }
    // Column widths from the titles and the longest values fetched, plus the cell's margins.
    void FitGridColumns();
    static constexpr int kCellMargin = 8;
    bool HasSelection() const;
    // What dragging a column's title carries: the field's name as text.
    QMimeData* FieldMimeData(int column) const;

public slots:
    // The selected cells as text: tab between columns, a line per row.
    void copy();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StartFieldDrag();

    TResultGridModel* model_;
    QPoint pressPos_;
    int pressedSection_ = -1;
};

}  // namespace tvx
