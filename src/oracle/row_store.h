// The rows of a result set, held compactly: the text of all cells of a row lies together in a
// block of a chunked arena, with one 32-bit end offset per cell, so a million rows cost no heap
// object per value and growing never copies the rows already held.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "oracle/lob_locator.h"
#include "util/chunked_arena.h"
#include "util/chunked_vector.h"

namespace tvx::oracle {

enum class DataKind { String, Number, Date, Clob, Blob, Raw, Other };

struct ColumnInfo {
    std::string name;            // the display label (the column alias as the server gives it)
    DataKind kind = DataKind::String;
    int displayWidth = 10;       // the width the access layer proposes for the column
    int oracleType = 1;          // Oracle's external type code (1 VARCHAR2, 2 NUMBER, 12 DATE, 112 CLOB ...)
    int size = 0;
    int precision = 0;
    int scale = 0;
    bool nullable = true;

    bool isLob() const { return kind == DataKind::Clob || kind == DataKind::Blob; }
};

class RowStore {
public:
    // Set in a cell end given to addRow: the cell is null.
    static constexpr uint32_t kNullBit = 0x80000000u;

    void reset(size_t columnCount);
    size_t columnCount() const { return columns_; }
    size_t rowCount() const { return rowStart_.size(); }

    // Building a row: beginRow, then exactly columnCount() cells.
    void beginRow();
    void addText(std::string_view text);
    void addNull();
    // A whole row at once, for a driver that holds its cells already: where each of its
    // columnCount() cells ends (kNullBit set for a null cell). Returns where the caller writes
    // the `bytes` bytes of the cells' texts end to end, before anything else is added.
    char* addRow(size_t bytes, std::span<const uint32_t> cellEnds);
    // A LOB cell: its locator plus the text shown for it.
    void addLob(std::shared_ptr<LobLocator> lob, std::string_view shownText);
    // Drops the last rows, keeping `rows` of them.
    void truncateRows(size_t rows);

    std::string_view text(size_t row, size_t column) const;
    bool isNull(size_t row, size_t column) const;
    std::shared_ptr<LobLocator> lob(size_t row, size_t column) const;

private:
    uint32_t rowLength() const;
    void addCell(std::string_view text, bool null);

    size_t columns_ = 0;
    ChunkedArena arena_;
    ChunkedVector<ChunkedArena::Ref> rowStart_;
    ChunkedVector<uint32_t> cellEnd_;  // relative to the row's start; high bit marks null
    std::unordered_map<uint64_t, std::shared_ptr<LobLocator>> lobs_;
};

// Inline: printing a million rows reads every cell through these.
inline uint32_t RowStore::rowLength() const
{
    size_t cellsInRow = cellEnd_.size() - (rowStart_.size() - 1) * columns_;
    return cellsInRow == 0 ? 0 : (cellEnd_.back() & ~kNullBit);
}

inline std::string_view RowStore::text(size_t row, size_t column) const
{
    size_t i = row * columns_ + column;
    uint32_t begin = column == 0 ? 0 : (cellEnd_[i - 1] & ~kNullBit);
    uint32_t end = cellEnd_[i] & ~kNullBit;
    ChunkedArena::Ref start = rowStart_[row];
    start.offset += begin;
    return arena_.view(start, end - begin);
}

inline bool RowStore::isNull(size_t row, size_t column) const
{
    return (cellEnd_[row * columns_ + column] & kNullBit) != 0;
}

}  // namespace tvx::oracle
