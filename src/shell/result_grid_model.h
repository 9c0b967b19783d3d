// The grid's model over the last result of the table view: it reads the rows where the result
// keeps them, as the view asks for them; nothing is copied.
#pragma once

#include <QAbstractTableModel>
#include <memory>

#include "data/table_result.h"

namespace tvx {

class TResultGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetResult(std::shared_ptr<const TTableResult> result);
    const std::shared_ptr<const TTableResult>& Result() const { return result_; }
    // A cell's whole text (the view shows at most the first few thousand characters of it).
    QString CellText(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const TTableResult> result_;
};

}  // namespace tvx
