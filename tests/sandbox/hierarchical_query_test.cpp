// START WITH / CONNECT BY: Oracle's depth-first order, its pseudo-columns, loops and errors; and a
// recursive WITH's SEARCH and CYCLE clauses.
#include "query_test_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

using HierarchyTest = StaffTest;

TEST_F(HierarchyTest, RowsComeDepthFirst)
{
    const QueryCase cases[] = {
        {"SELECT name, LEVEL FROM staff START WITH boss IS NULL CONNECT BY PRIOR id = boss",
         "Ann 1;Bob 2;Dan 3;Eve 3;Cid 2;Fay 3"},
        {"SELECT name FROM staff START WITH boss IS NULL CONNECT BY boss = PRIOR id ORDER SIBLINGS BY name DESC",
         "Ann;Cid;Fay;Bob;Eve;Dan"},
        {"SELECT name FROM staff START WITH id = 2 CONNECT BY PRIOR id = boss", "Bob;Dan;Eve"},
        {"SELECT name, LEVEL FROM staff CONNECT BY PRIOR id = boss ORDER BY LEVEL DESC, name FETCH FIRST 3 ROWS ONLY",
         "Dan 3;Eve 3;Fay 3"},
        {"SELECT count(*) FROM staff CONNECT BY PRIOR id = boss", "14"},
        {"SELECT name FROM staff WHERE pay > 200 START WITH boss IS NULL CONNECT BY PRIOR id = boss", "Ann;Bob;Fay"},
        {"SELECT LEVEL, count(*) FROM staff START WITH boss IS NULL CONNECT BY PRIOR id = boss GROUP BY LEVEL ORDER BY 1",
         "1 1;2 2;3 3"},
        {"SELECT name FROM staff CONNECT BY PRIOR id = boss START WITH name = 'Cid'", "Cid;Fay"},
        {"SELECT name FROM staff START WITH boss IS NULL CONNECT BY PRIOR id = boss AND LEVEL <= 2", "Ann;Bob;Cid"},
        {"SELECT name FROM staff WHERE ROWNUM <= 2 START WITH boss IS NULL CONNECT BY PRIOR id = boss", "Ann;Bob"},
    };
    for (const QueryCase& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
}

TEST_F(HierarchyTest, RecursiveWithSearchOrders)
{
    const std::string with = "WITH t (id, name, lvl) AS (SELECT id, name, 1 FROM staff WHERE boss IS NULL UNION ALL "
                             "SELECT s.id, s.name, t.lvl + 1 FROM staff s, t WHERE s.boss = t.id) ";
    const struct {
        std::string sql;
        const char* want;
    } cases[] = {
        {with + "SEARCH DEPTH FIRST BY name SET ord SELECT name, lvl, ord FROM t ORDER BY ord",
         "Ann 1 1;Bob 2 2;Dan 3 3;Eve 3 4;Cid 2 5;Fay 3 6"},
        {with + "SEARCH DEPTH FIRST BY name DESC SET ord SELECT name FROM t ORDER BY ord", "Ann;Cid;Fay;Bob;Eve;Dan"},
        {with + "SEARCH BREADTH FIRST BY name SET ord SELECT name, ord FROM t ORDER BY ord", "Ann 1;Bob 2;Cid 3;Dan 4;Eve 5;Fay 6"},
        {with + "SEARCH BREADTH FIRST BY name DESC SET ord SELECT name FROM t ORDER BY ord", "Ann;Cid;Bob;Fay;Eve;Dan"},
        {"WITH t (id, name) AS (SELECT id, name FROM staff WHERE id = 2 UNION ALL SELECT s.id, s.name FROM t r JOIN staff s ON s.boss = r.id) "
         "SEARCH DEPTH FIRST BY id SET o SELECT * FROM t ORDER BY o",
         "2 Bob 1;4 Dan 2;5 Eve 3"},
    };
    for (const auto& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
    EXPECT_EQ(error("WITH t AS (SELECT id FROM staff UNION ALL SELECT s.id FROM staff s, t WHERE s.boss = t.id) "
                    "SEARCH DEPTH FIRST BY id SET o SELECT * FROM t")
                  .code(),
              32039);
}

TEST_F(HierarchyTest, RecursiveWithOfSeveralAnchorBranches)
{
    const std::string with = "WITH t (id, name) AS (SELECT id, name FROM staff WHERE id = 3 UNION ALL SELECT id, name FROM staff "
                             "WHERE id = 2 UNION ALL SELECT s.id, s.name FROM staff s, t WHERE s.boss = t.id) ";
    const struct {
        std::string sql;
        const char* want;
    } cases[] = {
        {with + "SEARCH DEPTH FIRST BY name SET o SELECT name, o FROM t ORDER BY o", "Bob 1;Dan 2;Eve 3;Cid 4;Fay 5"},
        {with + "SEARCH BREADTH FIRST BY name DESC SET o SELECT name FROM t ORDER BY o", "Cid;Bob;Fay;Eve;Dan"},
        {with + "CYCLE id SET c TO 'Y' DEFAULT 'N' SELECT name, c FROM t ORDER BY name", "Bob N;Cid N;Dan N;Eve N;Fay N"},
        {"WITH t (id, name) AS (SELECT id, name FROM staff WHERE id = 2 UNION SELECT id, name FROM staff WHERE id < 3 MINUS "
         "SELECT id, name FROM staff WHERE id = 1 UNION ALL SELECT s.id, s.name FROM staff s JOIN t ON s.boss = t.id) "
         "SEARCH DEPTH FIRST BY id SET o SELECT name FROM t ORDER BY o",
         "Bob;Dan;Eve"},
    };
    for (const auto& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
    EXPECT_EQ(error("WITH t (id, name) AS (SELECT id FROM staff WHERE id = 3 UNION ALL SELECT id, name FROM staff WHERE id = 2 "
                    "UNION ALL SELECT s.id, s.name FROM staff s, t WHERE s.boss = t.id) SEARCH DEPTH FIRST BY id SET o SELECT * FROM t")
                  .code(),
              1789);
}

TEST_F(HierarchyTest, RecursiveWithCycleMarksTheRepeat)
{
    run("UPDATE staff SET boss = 6 WHERE id = 1");
    const std::string with = "WITH t (id, name) AS (SELECT id, name FROM staff WHERE id = 1 UNION ALL "
                             "SELECT s.id, s.name FROM staff s JOIN t ON s.boss = t.id) ";
    const struct {
        std::string sql;
        const char* want;
    } cases[] = {
        {with + "SEARCH DEPTH FIRST BY id SET o CYCLE id SET c TO 'Y' DEFAULT 'N' SELECT name, c FROM t ORDER BY o",
         "Ann N;Bob N;Dan N;Eve N;Cid N;Fay N;Ann Y"},
        {with + "CYCLE id SET c TO 1 DEFAULT 0 SELECT count(*), sum(c) FROM t", "7 1"},
        {with + "CYCLE name, id SET c TO 'Y' DEFAULT 'N' SELECT * FROM t WHERE c = 'Y'", "1 Ann Y"},
    };
    for (const auto& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
}

TEST_F(HierarchyTest, PseudoColumnsAndOperators)
{
    const QueryCase cases[] = {
        {"SELECT SYS_CONNECT_BY_PATH(name, '/') FROM staff START WITH boss IS NULL CONNECT BY PRIOR id = boss",
         "/Ann;/Ann/Bob;/Ann/Bob/Dan;/Ann/Bob/Eve;/Ann/Cid;/Ann/Cid/Fay"},
        {"SELECT name, CONNECT_BY_ROOT name, CONNECT_BY_ISLEAF FROM staff START WITH boss = 1 CONNECT BY PRIOR id = boss",
         "Bob Bob 0;Dan Bob 1;Eve Bob 1;Cid Cid 0;Fay Cid 1"},
        {"SELECT name, PRIOR name FROM staff START WITH id = 2 CONNECT BY PRIOR id = boss", "Bob -;Dan Bob;Eve Bob"},
        {"SELECT LPAD(' ', 2 * (LEVEL - 1)) || name FROM staff WHERE LEVEL = 3 START WITH id = 1 CONNECT BY PRIOR id = boss",
         "    Dan;    Eve;    Fay"},
        {"SELECT name FROM staff WHERE CONNECT_BY_ISLEAF = 1 START WITH id = 1 CONNECT BY PRIOR id = boss", "Dan;Eve;Fay"},
    };
    for (const QueryCase& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
    EXPECT_EQ(headings("SELECT LEVEL, CONNECT_BY_ISLEAF, CONNECT_BY_ROOT name, SYS_CONNECT_BY_PATH(name, '-') p "
                       "FROM staff CONNECT BY PRIOR id = boss"),
              (std::vector<std::string>{"LEVEL", "CONNECT_BY_ISLEAF", "CONNECT_BY_ROOTNAME", "P"}));
}

TEST_F(HierarchyTest, RowGeneratorsJoinsAndSubqueries)
{
    const QueryCase cases[] = {
        {"SELECT LEVEL FROM dual CONNECT BY LEVEL <= 4", "1;2;3;4"},
        {"SELECT count(*) FROM (SELECT LEVEL n FROM dual CONNECT BY LEVEL <= 1000)", "1000"},
        {"SELECT s.name, d.title FROM staff s JOIN depts d ON d.dept = s.dept START WITH s.id = 1 CONNECT BY PRIOR s.id = s.boss",
         "Ann Sales;Bob Lab;Dan Lab;Cid Sales;Fay Sales"},
        {"SELECT s.name, d.title FROM staff s, depts d WHERE s.dept = d.dept START WITH s.id = 2 CONNECT BY PRIOR s.id = s.boss",
         "Bob Lab;Dan Lab"},
        {"SELECT s.name, d.title FROM staff s LEFT JOIN depts d ON d.dept = s.dept START WITH s.id = 2 CONNECT BY PRIOR s.id = s.boss",
         "Bob Lab;Dan Lab;Eve -"},
        {"SELECT v.name, LEVEL FROM (SELECT id, name, boss FROM staff WHERE id <> 3) v START WITH boss IS NULL "
         "CONNECT BY PRIOR id = boss",
         "Ann 1;Bob 2;Dan 3;Eve 3"},
        {"SELECT name FROM staff WHERE boss IN (SELECT id FROM staff START WITH id = 3 CONNECT BY PRIOR id = boss)", "Fay"},
        {"SELECT name FROM staff WHERE id = 6 UNION ALL SELECT name FROM staff START WITH id = 4 CONNECT BY PRIOR boss = id",
         "Fay;Dan;Bob;Ann"},
    };
    for (const QueryCase& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
}

TEST_F(HierarchyTest, LoopsAndErrors)
{
    run("UPDATE staff SET boss = 6 WHERE id = 1");
    EXPECT_EQ(error("SELECT name FROM staff START WITH id = 1 CONNECT BY PRIOR id = boss").code(), 1436);
    EXPECT_EQ(table("SELECT name, CONNECT_BY_ISCYCLE FROM staff START WITH id = 1 CONNECT BY NOCYCLE PRIOR id = boss"),
              "Ann 0;Bob 0;Dan 0;Eve 0;Cid 0;Fay 1");
    EXPECT_EQ(error("SELECT CONNECT_BY_ISCYCLE FROM staff CONNECT BY PRIOR id = boss").code(), 30930);
    for (const char* sql : {"SELECT LEVEL FROM dual", "SELECT PRIOR name FROM staff", "SELECT SYS_CONNECT_BY_PATH(name, '/') FROM staff"})
        EXPECT_EQ(error(sql).code(), 1788) << sql;
    // a loop needs PRIOR: the row generator repeats dual's single row without one
    EXPECT_EQ(value("SELECT max(LEVEL) FROM dual CONNECT BY LEVEL <= 7"), "7");
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
