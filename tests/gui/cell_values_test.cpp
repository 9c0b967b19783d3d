// Numbers read back from their text for the chart and the spreadsheet.
#include <gtest/gtest.h>

#include <cmath>

#include "data/cell_values.h"

namespace tvx::testing {
namespace {

struct NumberCase {
    const char* text;
    std::optional<double> value;
};

TEST(CellValues, NumbersAndWhatIsNoNumber)
{
    const NumberCase cases[] = {
        {"12", 12},       {"-3.5", -3.5},        {".5", 0.5},           {"-.25", -0.25},    {"1E+10", 1e10},
        {"1.25E-3", 1.25e-3}, {"0", 0},          {"", std::nullopt},    {"-", std::nullopt}, {"+1", std::nullopt},
        {"--1", std::nullopt}, {"-+1", std::nullopt}, {"1,5", std::nullopt}, {" 1", std::nullopt},
        {"1 ", std::nullopt}, {"abc", std::nullopt}, {".", std::nullopt},  {"-.", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NumberValue(c.text), c.value);
    }
    EXPECT_TRUE(std::signbit(*NumberValue("-0")));
}

}  // namespace
}  // namespace tvx::testing
