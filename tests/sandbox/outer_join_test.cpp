// Oracle's (+) outer join in WHERE.
#include "query_test_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

using OuterJoinTest = StaffTest;

TEST_F(OuterJoinTest, MarkedTablesJoinAsLeftJoins)
{
    run("CREATE TABLE sites (dept NUMBER, city VARCHAR2(10), kind VARCHAR2(1))");
    run("INSERT INTO sites VALUES (10, 'Oslo', 'A')");
    run("INSERT INTO sites VALUES (20, 'Rome', 'B')");
    const QueryCase cases[] = {
        {"SELECT d.title, count(s.id) FROM depts d, staff s WHERE d.dept = s.dept(+) GROUP BY d.title ORDER BY 1",
         "Empty 0;Lab 2;Sales 3"},
        {"SELECT d.title, s.city FROM depts d, sites s WHERE s.dept(+) = d.dept AND s.kind(+) = 'A' ORDER BY 1",
         "Empty -;Lab -;Sales Oslo"},
        {"SELECT w.name, b.name FROM staff w, staff b WHERE w.boss = b.id(+) AND w.id < 3 ORDER BY 1", "Ann -;Bob Ann"},
        {"SELECT d.title FROM depts d, staff s WHERE d.dept = s.dept(+) AND s.id IS NULL", "Empty"},
        {"SELECT s.name, d.title, x.city FROM staff s, depts d, sites x WHERE s.dept = d.dept(+) AND d.dept = x.dept(+) "
         "AND s.id IN (2, 5) ORDER BY 1",
         "Bob Lab Rome;Eve - -"},
        {"SELECT t.title, s.name FROM depts t, staff s WHERE t.dept = s.dept(+) AND t.title = s.name(+)", "Sales -;Lab -;Empty -"},
        {"SELECT d.title FROM depts d, staff s WHERE d.dept = s.dept(+) AND s.pay(+) > 400 AND s.id IS NULL ORDER BY 1",
         "Empty;Lab"},
        {"SELECT title FROM depts, sites WHERE depts.dept = sites.dept(+) AND city IS NULL", "Empty"},
    };
    for (const QueryCase& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
}

TEST_F(OuterJoinTest, OracleErrors)
{
    const std::pair<const char*, int> cases[] = {
        {"SELECT 1 FROM depts d, staff s WHERE d.dept = s.dept(+) OR s.id = 1", 1719},
        {"SELECT 1 FROM depts d JOIN staff s ON d.dept = s.dept(+)", 25156},
        {"SELECT 1 FROM depts d, staff s WHERE d.dept = s.dept(+) AND s.dept = d.dept(+)", 1416},
        {"SELECT 1 FROM depts d, staff s, staff t WHERE d.dept = s.dept(+) + t.dept(+)", 1468},
    };
    for (auto [sql, code] : cases) EXPECT_EQ(error(sql).code(), code) << sql;
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
