// GROUP BY ROLLUP / CUBE / GROUPING SETS with GROUPING() and GROUPING_ID().
#include "query_test_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

using GroupingSetsTest = StaffTest;

TEST_F(GroupingSetsTest, SubtotalsFollowTheirGroups)
{
    const QueryCase cases[] = {
        {"SELECT dept, boss, sum(pay) FROM staff WHERE dept IS NOT NULL GROUP BY ROLLUP(dept, boss)",
         "10 1 200;10 3 250;10 - 500;10 - 950;20 1 300;20 2 100;20 - 400;- - 1350"},
        {"SELECT dept, count(*) FROM staff GROUP BY ROLLUP(dept)", "10 3;20 2;- 1;- 6"},
        {"SELECT dept, count(*), GROUPING(dept) FROM staff GROUP BY CUBE(dept) ORDER BY 3, 1", "10 3 0;20 2 0;- 1 0;- 6 1"},
        {"SELECT dept, boss, GROUPING_ID(dept, boss) FROM staff WHERE dept = 20 GROUP BY CUBE(dept, boss)",
         "20 1 0;20 2 0;20 - 1;- 1 2;- 2 2;- - 3"},
        {"SELECT dept, count(*) n FROM staff GROUP BY GROUPING SETS ((dept), ()) HAVING count(*) > 2", "10 3;- 6"},
        {"SELECT DECODE(GROUPING(s.dept), 1, 'All', s.dept) d, sum(pay) FROM staff s GROUP BY GROUPING SETS (s.dept, ()) "
         "ORDER BY 2 DESC FETCH FIRST 2 ROWS ONLY",
         "All 1500;10 950"},
        {"SELECT dept, boss, count(*) FROM staff WHERE dept = 10 GROUP BY dept, ROLLUP(boss)", "10 1 1;10 3 1;10 - 1;10 - 3"},
        {"SELECT count(*) FROM (SELECT dept FROM staff GROUP BY ROLLUP(dept, boss))", "10"},
    };
    for (const QueryCase& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
    EXPECT_EQ(headings("SELECT dept, sum(pay), GROUPING(dept) g FROM staff GROUP BY ROLLUP(dept)"),
              (std::vector<std::string>{"DEPT", "SUM(PAY)", "G"}));
}

TEST_F(GroupingSetsTest, ViewsKeepTheirColumns)
{
    run("CREATE VIEW dept_totals AS SELECT CASE GROUPING_ID(dept, boss) WHEN 1 THEN 'DEPT' WHEN 3 THEN 'ALL' END total, "
        "s.dept, s.boss, count(*) heads FROM staff s GROUP BY GROUPING SETS ((s.dept, s.boss), s.dept, ())");
    EXPECT_EQ(table("SELECT total, dept, heads FROM dept_totals WHERE total IS NOT NULL"), "DEPT 10 3;DEPT 20 2;DEPT - 1;ALL - 6");
    EXPECT_EQ(value("SELECT count(*) FROM dept_totals"), "10");
    // the grand total of no rows is one row
    EXPECT_EQ(table("SELECT dept, count(*) FROM staff WHERE id > 99 GROUP BY ROLLUP(dept)"), "- 0");
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
