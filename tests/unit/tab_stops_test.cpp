#include <gtest/gtest.h>

#include "text/tab_stops.h"

namespace tvx {
namespace {

struct TabCase {
    const char* line;
    const char* tabbed;
};

class BlanksToTabsCases : public ::testing::TestWithParam<TabCase> {};

TEST_P(BlanksToTabsCases, RunsReachingAStopBecomeTabsAndComeBackAsTheSameBlanks)
{
    const TabCase c = GetParam();
    EXPECT_EQ(BlanksToTabs(c.line), c.tabbed);
    EXPECT_EQ(TabsToBlanks(c.tabbed), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BlanksToTabsCases,
    ::testing::Values(TabCase{"", ""},
                      TabCase{"ID CODE", "ID CODE"},               // no run reaches a stop
                      TabCase{"        x", "\tx"},                  // blanks from the start
                      TabCase{"ID      CODE", "ID\tCODE"},          // a run ending at a stop
                      TabCase{"ID          CODE", "ID\t    CODE"},  // past the stop: tab, then blanks
                      TabCase{"1234567 x", "1234567 x"},            // a lone blank before a stop stays
                      TabCase{"1234567                 x", "1234567 \t\tx"},
                      TabCase{"Имя     Код", "Имя\tКод"},           // Cyrillic counts a column a letter
                      TabCase{"ab  ", "ab  "},                      // trailing blanks short of a stop
                      TabCase{"abcdef  ", "abcdef\t"}));

TEST(TabsToBlanks, CountsFromTheColumnTheTextStartsAt)
{
    EXPECT_EQ(TabsToBlanks("\tx", 3), "     x");
    EXPECT_EQ(TabsToBlanks("a\nb\tc"), "a\nb       c");
}

}  // namespace
}  // namespace tvx
