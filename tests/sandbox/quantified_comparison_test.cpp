// expr op ANY / SOME / ALL (subquery | list), with Oracle's answers for empty sets and NULLs.
#include "query_test_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

using QuantifiedTest = StaffTest;

TEST_F(QuantifiedTest, SubqueriesAndLists)
{
    const QueryCase cases[] = {
        {"SELECT name FROM staff WHERE pay > ALL (SELECT pay FROM staff WHERE dept = 20) ORDER BY 1", "Ann"},
        {"SELECT name FROM staff WHERE pay < ANY (SELECT pay FROM staff WHERE dept = 20) ORDER BY 1", "Cid;Dan;Eve;Fay"},
        {"SELECT name FROM staff WHERE pay = SOME (100, 150) ORDER BY 1", "Dan;Eve"},
        {"SELECT name FROM staff WHERE pay <> ALL (100, 150, 200, 250) ORDER BY 1", "Ann;Bob"},
        {"SELECT name FROM staff WHERE pay * 2 >= ALL (SELECT pay FROM staff) ORDER BY 1", "Ann;Bob;Fay"},
        {"SELECT name FROM staff o WHERE pay >= ALL (SELECT pay FROM staff i WHERE i.boss = o.boss) ORDER BY 1", "Ann;Bob;Eve;Fay"},
        {"SELECT CASE WHEN 5 > ANY (1, 9) THEN 'y' ELSE 'n' END FROM dual", "y"},
    };
    for (const QueryCase& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
}

TEST_F(QuantifiedTest, EmptySetsAndNulls)
{
    const QueryCase cases[] = {
        // ALL of nothing is true, ANY of nothing false
        {"SELECT count(*) FROM staff WHERE pay > ALL (SELECT pay FROM staff WHERE id > 99)", "6"},
        {"SELECT count(*) FROM staff WHERE pay > ANY (SELECT pay FROM staff WHERE id > 99)", "0"},
        // a NULL among the values leaves ALL unknown unless a comparison fails
        {"SELECT count(*) FROM staff WHERE id > ALL (SELECT boss FROM staff)", "0"},
        {"SELECT count(*) FROM staff WHERE NOT (id > ALL (SELECT boss FROM staff))", "3"},
        {"SELECT count(*) FROM staff WHERE id = ANY (SELECT boss FROM staff)", "3"},
    };
    for (const QueryCase& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
