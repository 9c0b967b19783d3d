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
    rowStart_.push_back(arena_.position());
}

void RowStore::addCell(std::string_view text, bool null)
{
    uint64_t length = rowLength();
    if (length + text.size() >= kNullBit)
        throw std::length_error("row too large");
    arena_.append(rowStart_.back(), length, text);
    cellEnd_.push_back(static_cast<uint32_t>(length + text.size()) | (null ? kNullBit : 0));
}

void RowStore::addText(std::string_view text) { addCell(text, false); }

void RowStore::addNull() { addCell({}, true); }

char* RowStore::addRow(size_t bytes, std::span<const uint32_t> cellEnds)
{
    if (cellEnds.size() != columns_)
        throw std::invalid_argument("row of the wrong width");
    if (bytes >= kNullBit)
        throw std::length_error("row too large");
    uint32_t previous = 0;
    for (uint32_t end : cellEnds) {
        end &= ~kNullBit;
        if (end < previous || end > bytes)
            throw std::invalid_argument("cell ends out of order");
        previous = end;
    }
    ChunkedArena::Ref start = arena_.position();
    char* room = bytes ? arena_.grow(start, 0, bytes) : nullptr;
    rowStart_.push_back(start);
    for (uint32_t end : cellEnds)
        cellEnd_.push_back(end);
    return room;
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
    arena_.truncate(rowStart_[rows]);
    rowStart_.truncate(rows);
    cellEnd_.truncate(rows * columns_);
    std::erase_if(lobs_, [rows](const auto& kv) { return (kv.first >> 16) >= rows; });
}

std::shared_ptr<LobLocator> RowStore::lob(size_t row, size_t column) const
{
    auto it = lobs_.find((uint64_t(row) << 16) | column);
    return it == lobs_.end() ? nullptr : it->second;
}

}  // namespace tvx::oracle
