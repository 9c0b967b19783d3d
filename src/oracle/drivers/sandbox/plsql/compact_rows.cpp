#include "oracle/drivers/sandbox/plsql/compact_rows.h"

#include <cstring>

namespace tvx::oracle::sandbox::plsql {
namespace {

// A text's cell: its block, its offset in the block and its length, 20 bits each at the bottom.
constexpr size_t kTextBlock = size_t{1} << 20;
constexpr uint64_t kField = kTextBlock - 1;

using Kind = PlValue::Kind;

}  // namespace

CompactRows::CompactRows(std::vector<std::string> names) : names_(std::move(names)), columns_(std::max<size_t>(names_.size(), 1)) {}

bool CompactRows::fits(const PlValue& v)
{
    switch (v.kind()) {
    case Kind::Null:
    case Kind::Integer:
    case Kind::Number:
    case Kind::Boolean: return true;
    case Kind::Text:
    case Kind::Date: return !v.lob() && v.rawText().size() < kTextBlock;
    default: return false;
    }
}

bool CompactRows::append(const std::vector<PlValue>& row)
{
    if (row.size() != columns_.size()) return false;
    for (const PlValue& v : row)
        if (!fits(v)) return false;
    for (size_t c = 0; c < row.size(); ++c) {
        const PlValue& v = row[c];
        uint64_t cell = 0;
        switch (v.kind()) {
        case Kind::Integer:
        case Kind::Boolean: cell = static_cast<uint64_t>(v.asInteger()); break;
        case Kind::Number: {
            double d = v.asDouble();
            std::memcpy(&cell, &d, sizeof cell);
            break;
        }
        case Kind::Text:
        case Kind::Date: cell = putText(v.rawText()); break;
        default: break;
        }
        columns_[c].kinds.push_back(static_cast<uint8_t>(v.kind()));
        columns_[c].cells.push_back(cell);
    }
    ++size_;
    return true;
}

uint64_t CompactRows::putText(const std::string& s)
{
    if (blocks_.empty() || blockUsed_ + s.size() > kTextBlock) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(kTextBlock));
        blockUsed_ = 0;
    }
    std::memcpy(blocks_.back().get() + blockUsed_, s.data(), s.size());
    uint64_t cell = (static_cast<uint64_t>(blocks_.size() - 1) << 40) | (blockUsed_ << 20) | s.size();
    blockUsed_ += s.size();
    return cell;
}

std::string_view CompactRows::text(uint64_t cell) const
{
    return {blocks_[cell >> 40].get() + ((cell >> 20) & kField), cell & kField};
}

int CompactRows::column(const std::string& field) const
{
    for (size_t c = 0; c < names_.size(); ++c)
        if (names_[c] == field) return static_cast<int>(c);
    return -1;
}

PlValue CompactRows::cell(size_t row, size_t column) const
{
    const Column& col = columns_[column];
    uint64_t cell = col.cells[row];
    switch (static_cast<Kind>(col.kinds[row])) {
    case Kind::Integer: return PlValue::integer(static_cast<int64_t>(cell));
    case Kind::Boolean: return PlValue::boolean(cell != 0);
    case Kind::Number: {
        double d;
        std::memcpy(&d, &cell, sizeof d);
        return PlValue::number(d);
    }
    case Kind::Text: return PlValue::text(std::string(text(cell)));
    case Kind::Date: return PlValue::date(std::string(text(cell)));
    default: return {};
    }
}

PlValue CompactRows::element(size_t row) const
{
    if (!records()) return cell(row, 0);
    auto r = std::make_shared<Record>();
    r->names = names_;
    r->values.reserve(columns_.size());
    for (size_t c = 0; c < columns_.size(); ++c) r->values.push_back(cell(row, c));
    return PlValue::record(std::move(r));
}

}  // namespace tvx::oracle::sandbox::plsql
