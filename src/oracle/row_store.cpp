#include "oracle/row_store.h"

#include <stdexcept>

namespace tvx::oracle {

void RowStore::reset(size_t columnCount)
{
    columns_ = columnCount;
    arena_.clear();
    rowStart_.clear();
    cellEnd_.clear();
    lobs_.clear();
}

void RowStore::beginRow()
{
    rowStart_.push_back(arena_.size());
}

void RowStore::addText(std::string_view text)
{
    uint64_t rel = arena_.size() + text.size() - rowStart_.back();
    if (rel >= kNullBit)
        throw std::length_error("row too large");
    arena_.append(text);
    cellEnd_.push_back(static_cast<uint32_t>(rel));
}

void RowStore::addNull()
{
    uint64_t rel = arena_.size() - rowStart_.back();
    cellEnd_.push_back(static_cast<uint32_t>(rel) | kNullBit);
}

void RowStore::addLob(std::shared_ptr<LobLocator> lob, std::string_view shownText)
{
    uint64_t key = (uint64_t(rowStart_.size() - 1) << 16) | (cellEnd_.size() % columns_);
    if (lob)
        lobs_[key] = std::move(lob);
    addText(shownText);
}

void RowStore::truncateRows(size_t rows)
{
    if (rows >= rowCount())
        return;
    arena_.resize(rowStart_[rows]);
    rowStart_.resize(rows);
    cellEnd_.resize(rows * columns_);
    std::erase_if(lobs_, [rows](const auto& kv) { return (kv.first >> 16) >= rows; });
}

std::string_view RowStore::text(size_t row, size_t column) const
{
    size_t i = row * columns_ + column;
    uint64_t base = rowStart_[row];
    uint64_t begin = column == 0 ? 0 : (cellEnd_[i - 1] & ~kNullBit);
    uint64_t end = cellEnd_[i] & ~kNullBit;
    return std::string_view(arena_).substr(base + begin, end - begin);
}

bool RowStore::isNull(size_t row, size_t column) const
{
    return (cellEnd_[row * columns_ + column] & kNullBit) != 0;
}

std::shared_ptr<LobLocator> RowStore::lob(size_t row, size_t column) const
{
    auto it = lobs_.find((uint64_t(row) << 16) | column);
    return it == lobs_.end() ? nullptr : it->second;
}

}  // namespace tvx::oracle
