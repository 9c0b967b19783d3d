#include "shell/result_grid.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <algorithm>
#include <map>

#include "shell/result_grid_model.h"

namespace tvx {

TResultGrid::TResultGrid(QWidget* parent) : QTableView(parent), model_(new TResultGridModel(this))
{
    setObjectName("DBGrid");
    setModel(model_);
    QFont font("Tahoma");
    font.setPointSize(9);
    setFont(font);
    setStyleSheet("QTableView { background: white; }");
    setWordWrap(false);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(ExtendedSelection);
    setSelectionBehavior(SelectItems);
    setAlternatingRowColors(false);
    // A million rows: a fixed row height keeps the row header from measuring each of them.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(true);
    horizontalHeader()->viewport()->installEventFilter(this);
}

void TResultGrid::FitGridColumns()
{
    const auto& result = model_->Result();
    horizontalHeader()->reset();  // one column per field, in the result's order
    if (!result)
        return;
    const QFontMetrics metrics(font());
    for (int c = 0; c < result->columnCount(); ++c) {
        const QString title = QString::fromStdString(result->column(c).name);
        const int w1 = metrics.horizontalAdvance(title + "   ");
        const int tag = c < static_cast<int>(result->tags.size()) ? result->tags[static_cast<size_t>(c)] : 0;
        const int w2 = metrics.horizontalAdvance(QString(tag, 'A'));
        setColumnWidth(c, (w2 < w1 ? w1 : std::min(w2, 300)) + kCellMargin);
    }
}

bool TResultGrid::HasSelection() const
{
    return selectionModel() && selectionModel()->hasSelection();
}

void TResultGrid::copy()
{
    const QModelIndexList cells = selectionModel()->selectedIndexes();
    if (cells.isEmpty())
        return;
    // Rows in order; within a row the columns as the user has placed them.
    std::map<int, std::map<int, int>> rows;
    for (const QModelIndex& cell : cells)
        rows[cell.row()][horizontalHeader()->visualIndex(cell.column())] = cell.column();
    QString text;
    for (const auto& [row, columns] : rows) {
        QStringList values;
        for (const auto& [visual, column] : columns)
            values << model_->CellText(row, column);
        text += values.join('\t') + "\n";
    }
    QApplication::clipboard()->setText(text);
}

bool TResultGrid::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
    if (watched != horizontalHeader()->viewport() || !mouse || !model_->Result())
        return QTableView::eventFilter(watched, event);
    auto* press = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseButtonPress && press->button() == Qt::LeftButton) {
        pressPos_ = press->position().toPoint();
        pressedSection_ = horizontalHeader()->logicalIndexAt(pressPos_);
        if (pressedSection_ >= 0)
            setCurrentIndex(model_->index(std::max(currentIndex().row(), 0), pressedSection_));
    } else if (type == QEvent::MouseMove && (press->buttons() & Qt::LeftButton) && pressedSection_ >= 0) {
        // Sideways the title moves its column; down toward the editor it drags the field's name.
        const QPoint moved = press->position().toPoint() - pressPos_;
        if (std::abs(moved.y()) >= QApplication::startDragDistance() && std::abs(moved.y()) > std::abs(moved.x())) {
            StartFieldDrag();
            return true;
        }
    } else if (type == QEvent::MouseButtonRelease) {
        pressedSection_ = -1;
    }
    return QTableView::eventFilter(watched, event);
}

QMimeData* TResultGrid::FieldMimeData(int column) const
{
    const QString name = model_->headerData(column, Qt::Horizontal).toString();
    auto* mime = new QMimeData;
    mime->setData(kFieldNameMime, name.toUtf8());
    mime->setText(name);
    return mime;
}

void TResultGrid::StartFieldDrag()
{
    const int section = pressedSection_;
    pressedSection_ = -1;
    // The title's own press ends here, so it does not move its column after the drop.
    QMouseEvent release(QEvent::MouseButtonRelease, pressPos_, horizontalHeader()->viewport()->mapToGlobal(pressPos_),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(horizontalHeader()->viewport(), &release);
    auto* drag = new QDrag(this);
    drag->setMimeData(FieldMimeData(section));
    drag->exec(Qt::CopyAction);
}

}  // namespace tvx
