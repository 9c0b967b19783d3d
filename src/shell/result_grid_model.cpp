#include "shell/result_grid_model.h"

#include <climits>

namespace tvx {

namespace {

// Longer values are cut for painting; the cell viewer and the exports show them whole.
constexpr int kShownCharacters = 4000;

bool rightAligned(oracle::DataKind kind)
{
    return kind == oracle::DataKind::Number;
}

}  // namespace

void TResultGridModel::SetResult(std::shared_ptr<const TTableResult> result)
{
    beginResetModel();
    result_ = std::move(result);
    endResetModel();
}

QString TResultGridModel::CellText(int row, int column) const
{
    if (!result_ || result_->isNull(static_cast<size_t>(row), column))
        return {};
    const std::string_view text = result_->text(static_cast<size_t>(row), column);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

int TResultGridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !result_)
        return 0;
    return static_cast<int>(std::min<size_t>(result_->rowCount(), INT_MAX));
}

int TResultGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !result_ ? 0 : result_->columnCount();
}

QVariant TResultGridModel::data(const QModelIndex& index, int role) const
{
    if (!result_ || !index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole)
        return rightAligned(result_->column(index.column()).kind) ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                                  : int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const size_t row = static_cast<size_t>(index.row());
    if (result_->isNull(row, index.column()))
        return QString();
    std::string_view text = result_->text(row, index.column());
    if (text.size() > kShownCharacters * 4)
        text = text.substr(0, kShownCharacters * 4);
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (shown.size() > kShownCharacters)
        shown.truncate(kShownCharacters);
    // One line per row: line breaks inside a value show as blanks.
    for (QChar& c : shown)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    return shown;
}

QVariant TResultGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !result_)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return QString::fromStdString(result_->column(section).name);
}

}  // namespace tvx
