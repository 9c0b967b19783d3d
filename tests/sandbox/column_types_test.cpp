// Values against their column's type: dates read by Oracle's rules, numbers to their precision
// and scale, strings to their length.
#include "sandbox_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

using ColumnTypesTest = SandboxTest;

TEST_F(ColumnTypesTest, DatesFollowOracleStringToDateRules)
{
    struct Case {
        const char* expr;
        const char* want;
    };
    const Case cases[] = {
        {"TO_DATE('13-JUL-87', 'dd-mm-rr')", "1987-07-13"},
        {"TO_DATE('13-JULY-1987', 'dd-mon-yyyy')", "1987-07-13"},
        {"TO_DATE('17-12-1980', 'dd-mm-yy')", "1980-12-17"},
        {"TO_DATE('2-4-1981', 'dd-mm-yyyy')", "1981-04-02"},
        {"TO_DATE('13-JUL-87', 'dd-mm-rr') - 85", "1987-04-19"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(value(std::string("SELECT TO_CHAR(") + c.expr + ", 'YYYY-MM-DD') FROM dual"), c.want) << c.expr;
    EXPECT_EQ(error("SELECT TO_DATE('13-XYZ-87', 'dd-mm-rr') FROM dual").code(), 1843);
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
