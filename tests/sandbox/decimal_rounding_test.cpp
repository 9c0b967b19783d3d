#include "oracle/drivers/sandbox/functions/decimal_rounding.h"
#include "oracle/drivers/sandbox/functions/oracle_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tvx::oracle::sandbox {
namespace {

// Leaves digits in the stack below the caller, where the next call's locals will lie: a parser
// that reads past the end of its own text then sees them (not on every run: the stack's layout
// varies).
[[gnu::noinline]] void leaveDigitsOnTheStack()
{
    volatile char junk[4096];
    for (volatile char& c : junk) c = '9';
}

struct RoundCase {
    double value;
    long scale;
    bool truncate;
    double expected;
};

TEST(DecimalRoundingTest, RoundsTheDecimalFormWhateverTheStackHolds)
{
    const RoundCase cases[] = {
        {2.5, 0, false, 3},        {-2.5, 0, false, -3},     {15.75, 1, false, 15.8},
        {15.79, 1, true, 15.7},    {-15.79, 0, true, -15},   {1575, -2, false, 1600},
        {0.5, 2, false, 0.5},      {1.005, 2, false, 1.01},  {0.000123456, 5, false, 0.00012},
        {9.995, 2, false, 10},     {49, -2, false, 0},       {123456789012.345, 2, false, 123456789012.35},
    };
    for (const RoundCase& c : cases) {
        SCOPED_TRACE(c.value);
        leaveDigitsOnTheStack();
        double rounded = roundDecimal(c.value, c.scale, c.truncate);
        EXPECT_DOUBLE_EQ(rounded, c.expected);
    }
}

// Numbers as TO_CHAR(n) gives them: all digits while they take at most 40 characters.
TEST(NumberTextTest, DecimalWhileItFitsFortyCharacters)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0000001235, ".0000001235"},
        {-0.0000001235, "-.0000001235"},
        {0.5, ".5"},
        {-1.5, "-1.5"},
        {299889.62, "299889.62"},
        {1.0 / 3, ".333333333333333"},
        {1e15, "1000000000000000"},
        {1234567890123456789.0, "1234567890123460000"},
        {1e39, "1000000000000000000000000000000000000000"},
        {1e-39, ".000000000000000000000000000000000000001"},
        {1e40, "1.0000000000000000000000000000000000E+40"},
        {1.5e-40, "1.5000000000000000000000000000000000E-40"},
        {-2.5e100, "-2.500000000000000000000000000000000E+100"},
        {1.25e-7, ".000000125"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatNumber(c.value), c.text) << c.value;
}

// From 1 on, below 1e15, Oracle's text of a fraction is printf's %.15g: values with few decimals
// (taken from their digits) and values with a full 15 or 17 digits (taken the long way) alike.
TEST(NumberTextTest, FractionsFromOneOnAreTheirFifteenDigits)
{
    std::vector<double> values = {1.25, 99.99, 100000000000000.5, 99999999999999.95, 9.999999999999999, 1.0000000000000002,
                                  123456.7890123456, 5e13 + 0.25, 0.1 * 3 + 1, 2.675, 1e14 - 0.03};
    uint64_t seed = 12345;
    auto next = [&seed] { return seed = seed * 6364136223846793005ULL + 1442695040888963407ULL; };
    for (int i = 0; i < 20000; ++i) {
        double cents = static_cast<double>(next() >> 20) / 100;  // up to about 1.7e11, two decimals
        values.push_back(cents);
        values.push_back(-static_cast<double>(next() >> (12 + i % 40)) / 1000);
        double bits;
        uint64_t raw = (next() & 0x000FFFFFFFFFFFFFULL) | (uint64_t(1023 + i % 47) << 52);  // [1, 2^47)
        std::memcpy(&bits, &raw, sizeof bits);
        values.push_back(bits);
    }
    for (double v : values) {
        if (v == std::floor(v) || std::fabs(v) < 1) continue;
        char expected[40];
        std::snprintf(expected, sizeof expected, "%.15g", v);
        ASSERT_EQ(formatNumber(v), expected) << std::hexfloat << v;
    }
}

}  // namespace
}  // namespace tvx::oracle::sandbox
