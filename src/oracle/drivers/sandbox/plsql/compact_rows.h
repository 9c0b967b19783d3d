// A collection's rows of scalars held compactly: per column one kind byte and one 8-byte cell
// per row, texts packed into shared blocks. A million fetched rows cost a few flat arrays rather
// than a million records; each element's PlValue is made when it is read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oracle/drivers/sandbox/plsql/value.h"

namespace tvx::oracle::sandbox::plsql {

// Elements in fixed blocks: growing never copies what is already there, so a million rows
// never exist twice while they arrive.
template <class T>
class BlockArray {
public:
    static constexpr size_t kBlock = size_t{1} << 16;
    size_t size() const { return size_; }
    void push_back(T v)
    {
        if (size_ % kBlock == 0) blocks_.push_back(std::make_unique_for_overwrite<T[]>(kBlock));
        blocks_.back()[size_++ % kBlock] = v;
    }
    T operator[](size_t i) const { return blocks_[i / kBlock][i % kBlock]; }

private:
    std::vector<std::unique_ptr<T[]>> blocks_;
    size_t size_ = 0;
};

class CompactRows {
public:
    // `names` empty: each row is one scalar; otherwise each row is a record of these fields.
    explicit CompactRows(std::vector<std::string> names);
    CompactRows(const CompactRows&) = delete;
    CompactRows& operator=(const CompactRows&) = delete;

    // False, appending nothing, when a value cannot be held here (not a scalar, a LOB's value,
    // a text of a megabyte or more) or the row's width differs.
    bool append(const std::vector<PlValue>& row);
    size_t size() const { return size_; }
    size_t width() const { return columns_.size(); }
    bool records() const { return !names_.empty(); }
    const std::vector<std::string>& names() const { return names_; }
    // The field's column; -1 when the rows have no such field.
    int column(const std::string& field) const;
    PlValue cell(size_t row, size_t column) const;
    PlValue element(size_t row) const;  // a record or a scalar, as the general form holds it

private:
    struct Column {
        BlockArray<uint8_t> kinds;
        BlockArray<uint64_t> cells;
    };
    static bool fits(const PlValue& v);
    uint64_t putText(const std::string& s);
    std::string_view text(uint64_t cell) const;

    std::vector<std::string> names_;
    std::vector<Column> columns_;
    std::vector<std::unique_ptr<char[]>> blocks_;  // texts
    size_t blockUsed_ = 0;
    size_t size_ = 0;
};

}  // namespace tvx::oracle::sandbox::plsql
