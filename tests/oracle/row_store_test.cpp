// The compact row store: cells across block boundaries, nulls, big values, truncation.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "oracle/row_store.h"

namespace tvx::oracle {
namespace {

std::string cellText(size_t row, size_t column) { return "r" + std::to_string(row) + "c" + std::to_string(column); }

TEST(RowStore, KeepsEveryCellAcrossBlocksAndTruncates)
{
    RowStore rows;
    rows.reset(3);
    const size_t count = 20000;  // several blocks of offsets and of text
    for (size_t r = 0; r < count; ++r) {
        rows.beginRow();
        rows.addText(cellText(r, 0));
        if (r % 7 == 0) rows.addNull(); else rows.addText(cellText(r, 1));
        rows.addText(r == 12345 ? std::string(3 << 20, 'x') : cellText(r, 2));  // one cell larger than a block
    }
    ASSERT_EQ(rows.rowCount(), count);
    for (size_t r = 0; r < count; r += 997) {
        EXPECT_EQ(rows.text(r, 0), cellText(r, 0));
        EXPECT_EQ(rows.isNull(r, 1), r % 7 == 0);
        if (r % 7) {
            EXPECT_EQ(rows.text(r, 1), cellText(r, 1));
        }
    }
    EXPECT_EQ(rows.text(12345, 2).size(), size_t(3) << 20);
    EXPECT_EQ(rows.text(12346, 2), cellText(12346, 2));

    rows.truncateRows(5000);
    EXPECT_EQ(rows.rowCount(), 5000u);
    rows.beginRow();
    rows.addText("new");
    rows.addText("");
    rows.addNull();
    EXPECT_EQ(rows.text(5000, 0), "new");
    EXPECT_EQ(rows.text(5000, 1), "");
    EXPECT_FALSE(rows.isNull(5000, 1));
    EXPECT_TRUE(rows.isNull(5000, 2));
    EXPECT_EQ(rows.text(4999, 2), cellText(4999, 2));

    rows.reset(1);
    EXPECT_EQ(rows.rowCount(), 0u);
    rows.beginRow();
    rows.addText("again");
    EXPECT_EQ(rows.text(0, 0), "again");
}

TEST(RowStore, TakesWholeRowsBetweenCellByCellOnes)
{
    RowStore rows;
    rows.reset(3);
    const uint32_t ends[] = {3, 3 | RowStore::kNullBit, 5};
    std::memcpy(rows.addRow(5, ends), "abcde", 5);
    rows.beginRow();
    rows.addText("x");
    rows.addNull();
    rows.addText("yz");
    const std::string big(3 << 20, 'w');  // larger than a block: starts one of its own
    const uint32_t bigEnds[] = {0, 0, static_cast<uint32_t>(big.size())};
    std::memcpy(rows.addRow(big.size(), bigEnds), big.data(), big.size());
    const uint32_t empty[] = {0, 0 | RowStore::kNullBit, 0};
    EXPECT_EQ(rows.addRow(0, empty), nullptr);
    ASSERT_EQ(rows.rowCount(), 4u);
    EXPECT_EQ(rows.text(0, 0), "abc");
    EXPECT_TRUE(rows.isNull(0, 1));
    EXPECT_EQ(rows.text(0, 2), "de");
    EXPECT_EQ(rows.text(1, 2), "yz");
    EXPECT_EQ(rows.text(2, 0), "");
    EXPECT_EQ(rows.text(2, 2), big);
    EXPECT_TRUE(rows.isNull(3, 1));
    EXPECT_FALSE(rows.isNull(3, 2));

    const uint32_t shortRow[] = {1, 2};
    const uint32_t backwards[] = {4, 2, 5};
    const uint32_t beyond[] = {1, 2, 6};
    EXPECT_THROW(rows.addRow(5, shortRow), std::invalid_argument);
    EXPECT_THROW(rows.addRow(5, backwards), std::invalid_argument);
    EXPECT_THROW(rows.addRow(5, beyond), std::invalid_argument);
    EXPECT_EQ(rows.rowCount(), 4u);
}

}  // namespace
}  // namespace tvx::oracle
