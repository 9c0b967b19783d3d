// SQL*Plus number models of COLUMN FORMAT and SET NUMFORMAT.
#include <gtest/gtest.h>

#include "engine/number_model.h"

namespace tvx {
namespace {

struct ModelCase {
    const char* number;
    const char* model;
    const char* printed;
};

class NumberModels : public ::testing::TestWithParam<ModelCase> {};

TEST_P(NumberModels, PrintRightAlignedInTheModelsWidth)
{
    EXPECT_EQ(FormatNumber(GetParam().number, GetParam().model), GetParam().printed)
        << GetParam().number << " " << GetParam().model;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NumberModels,
    ::testing::Values(ModelCase{"1234.5", "999.99", "#######"}, ModelCase{"12.345", "999.99", "  12.35"},
                      ModelCase{"1234567", "9,999,999", " 1,234,567"}, ModelCase{"1234", "9,999,999", "     1,234"},
                      ModelCase{"7", "$99", "  $7"}, ModelCase{"7", "0999", " 0007"},
                      ModelCase{"-7", "999", "  -7"}, ModelCase{"0.25", "$9,999.99", "      $.25"},
                      ModelCase{"0.5", "0.99", " 0.50"}, ModelCase{"2.5", "9", " 3"},
                      ModelCase{"abc", "999", " abc"}));

TEST(NumberModels, TellModelsApart)
{
    EXPECT_TRUE(IsNumberModel("9,999.99"));
    EXPECT_FALSE(IsNumberModel("A20"));
    EXPECT_FALSE(IsNumberModel(""));
    EXPECT_EQ(CharModelWidth("A20"), 20);
    EXPECT_EQ(CharModelWidth("999"), 0);
    EXPECT_EQ(NumberModelWidth("999.99"), 7);
}

}  // namespace
}  // namespace tvx
