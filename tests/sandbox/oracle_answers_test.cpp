// Answers Oracle gives where SQLite's own rules would differ without an error: implicit
// conversions of text literals, binary text comparison, single-row subqueries, the NULL rules
// of functions, the AMERICA territory's formats, and the ordered-set aggregates.
#include "query_test_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class OracleAnswersTest : public StaffTest {
protected:
    void SetUp() override
    {
        StaffTest::SetUp();
        run("CREATE TABLE hires (id NUMBER PRIMARY KEY, hired DATE, code CHAR(3))");
        run("INSERT INTO hires VALUES (1, DATE '2003-06-17', 'AB')");
        run("INSERT INTO hires VALUES (2, DATE '2005-09-21', 'ABC')");
        run("INSERT INTO hires VALUES (3, '01-JAN-07', 'X')");
    }
};

TEST_F(OracleAnswersTest, TextComparedWithATypedColumnTakesItsType)
{
    const QueryCase cases[] = {
        {"SELECT count(*) FROM hires WHERE hired < '01-SEP-2005'", "1"},
        {"SELECT count(*) FROM hires h WHERE h.hired BETWEEN '01-JAN-05' AND '31-DEC-07'", "2"},
        {"SELECT id FROM hires WHERE hired IN ('17-JUN-03', '01-JAN-07') ORDER BY id", "1;3"},
        {"SELECT id FROM hires WHERE '21-SEP-05' = hired", "2"},
        {"SELECT to_char(to_date(hired, 'DD-MON-RR'), 'YYYY') FROM hires WHERE id = 1", "2003"},
        {"SELECT count(*) FROM hires WHERE code = 'AB '", "1"},
        {"SELECT count(*) FROM hires WHERE code = 'AB'", "1"},
        {"SELECT count(*) FROM hires WHERE code IN ('X', 'ABC  ')", "2"},
        {"SELECT count(*) FROM staff WHERE dept = '10'", "3"},
        {"SELECT next_day('15-OCT-2009', 'TUESDAY') FROM dual", "20-OCT-09"},
        {"SELECT months_between('31-MAR-24', '29-FEB-24') FROM dual", "1"},
    };
    for (const QueryCase& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
    EXPECT_EQ(error("SELECT count(*) FROM staff WHERE dept = 'abc'").code(), 1722);
    EXPECT_EQ(error("SELECT count(*) FROM hires WHERE hired = 'abc'").code(), 1858);
}

TEST_F(OracleAnswersTest, RowSubqueryOfTwoRowsFails)
{
    EXPECT_EQ(error("UPDATE staff SET (pay, dept) = (SELECT pay, dept FROM staff WHERE boss = 1) WHERE id = 1").code(), 1427);
    EXPECT_EQ(error("SELECT count(*) FROM staff WHERE (pay, dept) = (SELECT pay, dept FROM staff WHERE dept = 10)").code(), 1427);
    run("UPDATE staff SET (pay, dept) = (SELECT pay, dept FROM staff WHERE id = 2) WHERE id = 1");
    EXPECT_EQ(table("SELECT pay, dept FROM staff WHERE id = 1"), "300 20");
    run("UPDATE staff SET (pay, boss) = (SELECT max(pay), min(dept) FROM staff) WHERE id = 1");
    EXPECT_EQ(table("SELECT pay, boss FROM staff WHERE id = 1"), "300 10");
    EXPECT_EQ(table("SELECT count(*) FROM staff WHERE (pay, dept) = (SELECT pay, dept FROM staff WHERE id = 2)"), "2");
}

TEST_F(OracleAnswersTest, TextBindsTakeTheTypeTheyMeet)
{
    auto text = [&](const std::string& sql, const std::string& v) {
        std::vector<BindVariable> binds = {bind("v", Value::text(v))};
        std::string s;
        for (auto& row : run(sql, binds).rows)
            for (auto& c : row) s += (s.empty() ? "" : " ") + (c.empty() ? std::string("-") : c);
        return s;
    };
    EXPECT_EQ(text("SELECT id FROM hires WHERE hired = :v", "21-SEP-05"), "2");
    EXPECT_EQ(text("SELECT count(*) FROM hires WHERE hired < :v", "01-SEP-2005"), "1");
    EXPECT_EQ(text("SELECT count(*) FROM staff WHERE dept = :v", "10"), "3");
    EXPECT_EQ(text("SELECT count(*) FROM staff WHERE pay > :v", "250"), "2");
    EXPECT_EQ(text("SELECT :v + 1, :v * 2 FROM dual", "10"), "11 20");
    EXPECT_EQ(text("SELECT to_char(hired + :v, 'YYYY-MM-DD') FROM hires WHERE id = 1", "1"), "2003-06-18");
    EXPECT_EQ(text("SELECT count(*) FROM hires WHERE code = :v", "AB "), "1");
    std::vector<BindVariable> bad = {bind("v", Value::text("abc"))};
    EXPECT_EQ(error("SELECT count(*) FROM staff WHERE dept = :v", bad).code(), 1722);
}

TEST_F(OracleAnswersTest, TerritoryGivesTheDateFormats)
{
    EXPECT_EQ(value("SELECT hired FROM hires WHERE id = 1"), "17-JUN-03");
    run("ALTER SESSION SET NLS_TERRITORY = 'GERMANY'");
    EXPECT_EQ(value("SELECT hired FROM hires WHERE id = 1"), "17.06.03");
    EXPECT_EQ(value("SELECT value FROM nls_session_parameters WHERE parameter = 'NLS_TERRITORY'"), "GERMANY");
    EXPECT_EQ(value("SELECT count(*) FROM hires WHERE hired < '01.09.05'"), "1");
    EXPECT_EQ(error("ALTER SESSION SET NLS_TERRITORY = 'NOWHERE'").code(), 12705);
}

TEST_F(OracleAnswersTest, TextComparesByItsBytes)
{
    run("INSERT INTO staff VALUES (7, 'ann', NULL, NULL, 1)");
    const QueryCase cases[] = {
        {"SELECT count(*) FROM staff WHERE name LIKE 'a%'", "1"},
        {"SELECT count(*) FROM staff WHERE name LIKE 'A_n'", "1"},
        {"SELECT count(*) FROM staff WHERE name = 'ANN'", "0"},
        {"SELECT count(DISTINCT name) FROM staff WHERE lower(name) = 'ann'", "2"},
        {"SELECT min(name), max(name) FROM staff", "Ann ann"},
        {"SELECT name FROM staff WHERE id IN (1, 7, 2) ORDER BY name", "Ann;Bob;ann"},
    };
    for (const QueryCase& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
}

TEST_F(OracleAnswersTest, ScalarSubqueryOfTwoRowsFails)
{
    EXPECT_EQ(error("SELECT (SELECT name FROM staff WHERE dept = 20) FROM dual").code(), 1427);
    EXPECT_EQ(error("SELECT count(*) FROM staff WHERE id = (SELECT id FROM staff WHERE dept = 10)").code(), 1427);
    EXPECT_EQ(error("UPDATE staff SET pay = (SELECT pay FROM staff WHERE boss = 1) WHERE id = 1").code(), 1427);
    EXPECT_EQ(error("SELECT name, (SELECT d.title FROM depts d WHERE d.dept >= s.dept) FROM staff s").code(), 1427);
    const QueryCase cases[] = {
        {"SELECT (SELECT name FROM staff WHERE id = 2) FROM dual", "Bob"},
        {"SELECT (SELECT name FROM staff WHERE id = 99) FROM dual", "-"},
        {"SELECT (SELECT max(pay) FROM staff WHERE dept = 10) FROM dual", "500"},
        {"SELECT s.name, (SELECT d.title FROM depts d WHERE d.dept = s.dept) FROM staff s WHERE id < 3 ORDER BY 1",
         "Ann Sales;Bob Lab"},
    };
    for (const QueryCase& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
}

TEST_F(OracleAnswersTest, FunctionsKeepOraclesNullRules)
{
    const QueryCase cases[] = {
        {"SELECT replace('abcabc', 'b', NULL), replace('abcabc', 'b'), replace('abc', NULL, 'x') FROM dual", "acac acac abc"},
        {"SELECT replace('abc', '', 'x'), replace('b', 'b', 'b' || NULL) FROM dual", "abc b"},
        {"SELECT nvl(replace('bb', 'b'), 'empty') FROM dual", "empty"},
        {"SELECT least(10, '9'), greatest('10', 9), least('b', 'a', 'c') FROM dual", "9 9 a"},
        {"SELECT greatest(DATE '2024-01-01', '05-JAN-24') FROM dual", "05-JAN-24"},
        {"SELECT to_char(123.45, 'FM999.009'), to_char(1.5, 'FM9.99'), to_char(0.5, 'FM990.00') FROM dual", "123.45 1.5 0.50"},
        {"SELECT months_between(DATE '2024-03-31', DATE '2024-02-29') FROM dual", "1"},
    };
    for (const QueryCase& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
    EXPECT_EQ(error("SELECT least(10, 'x') FROM dual").code(), 1722);
}

TEST_F(OracleAnswersTest, RownumAboveOneGivesNoRows)
{
    const QueryCase cases[] = {
        {"SELECT count(*) FROM (SELECT id FROM staff WHERE ROWNUM > 1)", "0"},
        {"SELECT count(*) FROM (SELECT id FROM staff WHERE ROWNUM > 0)", "6"},
        {"SELECT count(*) FROM (SELECT id FROM staff WHERE ROWNUM >= 2)", "0"},
        {"SELECT count(*) FROM (SELECT id FROM staff WHERE 1 < ROWNUM)", "0"},
        {"SELECT count(*) FROM (SELECT id FROM staff WHERE ROWNUM = 2)", "0"},
    };
    for (const QueryCase& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
}

TEST_F(OracleAnswersTest, OrderedSetAggregates)
{
    const QueryCase cases[] = {
        {"SELECT percentile_cont(0.5) WITHIN GROUP (ORDER BY pay) FROM staff", "225"},
        {"SELECT percentile_disc(0.5) WITHIN GROUP (ORDER BY pay) FROM staff", "200"},
        {"SELECT percentile_cont(0.5) WITHIN GROUP (ORDER BY pay DESC) FROM staff WHERE dept = 10", "250"},
        {"SELECT dept, percentile_disc(0) WITHIN GROUP (ORDER BY pay) FROM staff GROUP BY dept ORDER BY dept", "10 200;20 100;- 150"},
        {"SELECT rank(250) WITHIN GROUP (ORDER BY pay), dense_rank(250) WITHIN GROUP (ORDER BY pay) FROM staff", "4 4"},
        {"SELECT rank(250) WITHIN GROUP (ORDER BY pay DESC), cume_dist(250) WITHIN GROUP (ORDER BY pay) FROM staff", "3 .714285714285714"},
        {"SELECT percent_rank(250) WITHIN GROUP (ORDER BY pay) FROM staff", ".5"},
        {"SELECT max(name) KEEP (DENSE_RANK FIRST ORDER BY pay), min(name) KEEP (DENSE_RANK LAST ORDER BY pay) FROM staff", "Dan Ann"},
        {"SELECT dept, sum(pay) KEEP (DENSE_RANK LAST ORDER BY boss) FROM staff WHERE dept IS NOT NULL GROUP BY dept ORDER BY 1",
         "10 500;20 100"},
        {"SELECT name, percentile_cont(0.5) WITHIN GROUP (ORDER BY pay) OVER (PARTITION BY dept) FROM staff WHERE dept = 20 ORDER BY 1",
         "Bob 200;Dan 200"},
        {"SELECT CASE WHEN lnnvl(dept = 10) THEN 'y' ELSE 'n' END FROM staff WHERE id IN (1, 2, 5) ORDER BY id", "n;y;y"},
        {"SELECT max(name) KEEP (DENSE_RANK FIRST ORDER BY dept NULLS FIRST), min(pay) KEEP (DENSE_RANK LAST ORDER BY dept DESC NULLS LAST) "
         "FROM staff",
         "Eve 150"},
        {"SELECT sum(pay) KEEP (DENSE_RANK LAST ORDER BY boss NULLS FIRST, pay DESC) FROM staff WHERE dept = 10", "250"},
        {"SELECT rank(15) WITHIN GROUP (ORDER BY dept NULLS FIRST), rank(15) WITHIN GROUP (ORDER BY dept) FROM staff", "5 4"},
        {"SELECT dense_rank(NULL) WITHIN GROUP (ORDER BY dept NULLS FIRST), dense_rank(NULL) WITHIN GROUP (ORDER BY dept DESC NULLS LAST) "
         "FROM staff",
         "1 3"},
    };
    for (const QueryCase& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
    EXPECT_EQ(error("SELECT percentile_cont(2) WITHIN GROUP (ORDER BY pay) FROM staff").code(), 30493);
}

TEST_F(OracleAnswersTest, IgnoreNullsSkipsThem)
{
    EXPECT_EQ(table("SELECT id, lag(dept IGNORE NULLS) OVER (ORDER BY id), last_value(dept IGNORE NULLS) OVER (ORDER BY id), "
                    "lead(dept, 1, -1) IGNORE NULLS OVER (ORDER BY id) FROM staff ORDER BY id"),
              "1 - 10 20;2 10 20 10;3 20 10 20;4 10 20 10;5 20 20 10;6 20 10 -1");
    EXPECT_EQ(table("SELECT id, first_value(dept) IGNORE NULLS OVER (ORDER BY id DESC ROWS BETWEEN CURRENT ROW AND UNBOUNDED FOLLOWING), "
                    "lag(dept RESPECT NULLS) OVER (ORDER BY id) FROM staff WHERE id > 3 ORDER BY id"),
              "4 20 -;5 20 20;6 10 -");
}

TEST_F(OracleAnswersTest, NthValueCountsFromEitherEnd)
{
    const std::string all = " OVER (ORDER BY id ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING) FROM staff ORDER BY id FETCH FIRST 1 ROW ONLY";
    const struct {
        std::string sql;
        const char* want;
    } cases[] = {
        {"SELECT nth_value(dept, 2)" + all, "20"},
        {"SELECT nth_value(dept, 2) FROM FIRST RESPECT NULLS" + all, "20"},
        {"SELECT nth_value(dept, 2) FROM LAST" + all, "-"},
        {"SELECT nth_value(dept, 2) FROM LAST IGNORE NULLS" + all, "20"},
        {"SELECT nth_value(dept, 5) IGNORE NULLS" + all, "10"},
        {"SELECT nth_value(dept, 5) FROM FIRST" + all, "-"},
        {"SELECT nth_value(dept, 2) FROM LAST OVER (ORDER BY id) FROM staff ORDER BY id", "-;10;20;10;20;-"},
    };
    for (const auto& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
    EXPECT_EQ(headings("SELECT nth_value(dept, 2) FROM LAST OVER (ORDER BY id) FROM staff"),
              (std::vector<std::string>{"NTH_VALUE(DEPT,2)FROMLASTOVER(ORDERBYID)"}));
}

TEST_F(OracleAnswersTest, PivotGroupsByTheOtherColumns)
{
    const QueryCase cases[] = {
        {"SELECT * FROM (SELECT dept, boss, pay FROM staff) PIVOT (sum(pay) FOR dept IN (10, 20 AS twenty)) ORDER BY boss",
         "1 200 300;2 - 100;3 250 -;- 500 -"},
        {"SELECT * FROM (SELECT dept, pay FROM staff) PIVOT (sum(pay) AS s, count(*) AS n FOR dept IN (10 AS ten, 20))",
         "950 3 400 2"},
        {"SELECT \"'Ann'\" FROM (SELECT name, pay FROM staff) PIVOT (max(pay) FOR name IN ('Ann', 'Bob'))", "500"},
    };
    for (const QueryCase& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
    EXPECT_EQ(headings("SELECT * FROM (SELECT dept, pay FROM staff) PIVOT (sum(pay) AS s FOR dept IN (10 AS ten, 20))"),
              (std::vector<std::string>{"TEN_S", "20_S"}));
    EXPECT_EQ(table("SELECT * FROM depts PIVOT (count(*) FOR title IN ('Sales' AS s, 'Lab' AS l)) ORDER BY dept"), "10 1 0;20 0 1;30 0 0");
}

TEST_F(OracleAnswersTest, UnpivotTurnsColumnsIntoRows)
{
    run("CREATE TABLE quarters (yr NUMBER, q1 NUMBER, q2 NUMBER, q3 NUMBER, q4 NUMBER)");
    run("INSERT INTO quarters VALUES (2023, 10, NULL, 30, 40)");
    run("INSERT INTO quarters VALUES (2024, NULL, NULL, NULL, NULL)");
    const QueryCase cases[] = {
        {"SELECT * FROM quarters UNPIVOT (amt FOR qtr IN (q1 AS 'Q1', q2 AS 'Q2', q3 AS 'Q3')) ORDER BY yr, qtr", "2023 40 Q1 10;2023 40 Q3 30"},
        {"SELECT yr, qtr, amt FROM quarters UNPIVOT INCLUDE NULLS (amt FOR qtr IN (q1, q2)) ORDER BY yr, qtr",
         "2023 Q1 10;2023 Q2 -;2024 Q1 -;2024 Q2 -"},
        {"SELECT * FROM quarters UNPIVOT EXCLUDE NULLS ((a, b) FOR half IN ((q1, q2) AS 'H1', (q3, q4) AS 'H2')) ORDER BY half",
         "2023 H1 10 -;2023 H2 30 40"},
        {"SELECT * FROM (SELECT yr, q1, q2 FROM quarters) q UNPIVOT (amt FOR (half, n) IN (q1 AS ('H1', 1), q2 AS ('H1', 2)))",
         "2023 H1 1 10"},
        {"SELECT sum(amt) FROM quarters UNPIVOT (amt FOR qtr IN (q1, q2, q3, q4))", "80"},
    };
    for (const QueryCase& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
    EXPECT_EQ(headings("SELECT * FROM quarters UNPIVOT (amt FOR qtr IN (q1, q2, q3))"),
              (std::vector<std::string>{"YR", "Q4", "QTR", "AMT"}));
    EXPECT_EQ(error("SELECT * FROM quarters UNPIVOT (amt FOR qtr IN ((q1, q2)))").code(), 904);
}

TEST_F(OracleAnswersTest, BytesOfValues)
{
    const QueryCase cases[] = {
        {"SELECT vsize(100), vsize(123.45), vsize(-1), vsize(0), vsize('abc'), vsize(hired) FROM hires WHERE id = 1", "2 4 3 1 3 7"},
        {"SELECT dump(123.45), dump(-5) FROM dual", "Typ=2 Len=4: 194,2,24,46 Typ=2 Len=3: 62,96,102"},
        {"SELECT dump('ab'), dump(name, 16) FROM staff WHERE id = 1", "Typ=96 Len=2: 97,98 Typ=1 Len=3: 41,6e,6e"},
        {"SELECT dump(hired) FROM hires WHERE id = 1", "Typ=12 Len=7: 120,103,6,17,1,1,1"},
        {"SELECT substrb('Привет', 3, 4), substrb('Привет', 2, 4), instrb('Привет', 'и') FROM dual", "ри  р  5"},
    };
    for (const QueryCase& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
}

TEST_F(OracleAnswersTest, UnsupportedConstructsNameThemselves)
{
    for (const char* sql : {"SELECT * FROM staff PIVOT XML (sum(pay) FOR dept IN (ANY))",
                            "SELECT * FROM staff MATCH_RECOGNIZE (ORDER BY id PATTERN (a) DEFINE a AS pay > 0)",
                            "SELECT * FROM (SELECT id + 1 FROM staff UNION SELECT dept FROM depts ORDER BY 1 FETCH FIRST 1 ROW WITH TIES)"}) {
        OracleError e = error(sql);
        EXPECT_EQ(e.code(), 3001) << sql;
    }
    EXPECT_EQ(error("SELECT 1 CONNECT BY 1 FROM dual").code(), 923);
    // rewrites end on any input
    EXPECT_NE(error("SELECT * FROM * FROM staff WHERE id = '1'").code(), 0);
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
