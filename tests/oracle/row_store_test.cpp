// The compact row store: cells across block boundaries, nulls, big values, truncation.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tvx::oracle
