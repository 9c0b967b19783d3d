// Dictionary and server views, EXPLAIN PLAN and the statistics the program reads.
#include "sandbox_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

const char* const kDescribe =
    "SELECT   c.column_name \"Столбец\",\r\n"
    "         DECODE (c.nullable, 'N', 'NOT NULL', '') \"NULL?\",\r\n"
    "         c.data_type || '(' || c.data_length || ')' \"Тип\",\r\n"
    "         (SELECT comments\r\n"
    "            FROM dba_col_comments\r\n"
    "           WHERE owner = c.owner AND table_name = c.table_name\r\n"
    "                 AND column_name = c.column_name) \"Коментарий\"\r\n"
    "    FROM dba_tab_columns c\r\n"
    "   WHERE owner LIKE NVL (:1, '%') AND table_name LIKE :2\r\n"
    "ORDER BY column_id";

const char* const kStatistics =
    "SELECT b.name, a.value  FROM v$sesstat a,       (SELECT statistic#, name          FROM v$statname         WHERE NAME IN "
    "                ('recursive calls',                  'db block gets',                  'consistent gets',           "
    "       'physical reads',                  'redo size',                  'bytes sent via SQL*Net to client',          "
    "        'bytes received via SQL*Net from client',                  'SQL*Net roundtrips to/from client',             "
    "     'sorts (memory)',                  'sorts (disk)'                 )) b WHERE a.sid = :1 AND a.statistic# = "
    "b.statistic#";

class DictionaryTest : public SandboxTest {};

TEST_F(DictionaryTest, DescribeQueryListsColumns)
{
    run("CREATE TABLE emp (empno NUMBER(4) NOT NULL, ename VARCHAR2(10), hired DATE)");
    run("COMMENT ON COLUMN emp.ename IS 'Имя'");
    Outcome o = run(kDescribe, {bind("1", Value::null()), bind("2", Value::text("EMP"))});
    ASSERT_EQ(o.result.columns.size(), 4u);
    EXPECT_EQ(o.result.columns[0].name, "Столбец");
    EXPECT_EQ(o.result.columns[3].name, "Коментарий");
    Rows expected = {{"EMPNO", "NOT NULL", "NUMBER(22)", ""}, {"ENAME", "", "VARCHAR2(10)", "Имя"}, {"HIRED", "", "DATE(7)", ""}};
    EXPECT_EQ(o.rows, expected);
    Outcome q = run(kDescribe, {bind("1", Value::text("SCOTT")), bind("2", Value::text("EMP"))});
    EXPECT_EQ(q.rows.size(), 3u);
}

TEST_F(DictionaryTest, ExtractQueryReadsStoredSource)
{
    run("CREATE OR REPLACE PACKAGE pkg IS\n  PROCEDURE p;\nEND pkg;");
    run("CREATE OR REPLACE PACKAGE BODY pkg IS\n  PROCEDURE p IS BEGIN NULL; END;\nEND pkg;");
    const char* extract = "SELECT   line, text, owner, type    FROM dba_source   WHERE type LIKE NVL (:1, '%') AND         "
                          "owner LIKE NVL (:2, '%') AND name = :3 ORDER BY 1";
    Rows body = rows(extract, {bind("1", Value::text("PACKAGE BODY")), bind("2", Value::null()), bind("3", Value::text("PKG"))});
    ASSERT_EQ(body.size(), 3u);
    EXPECT_EQ(body[0], (std::vector<std::string>{"1", "PACKAGE BODY pkg IS\n", "SCOTT", "PACKAGE BODY"}));
    Rows both = rows(extract, {bind("1", Value::null()), bind("2", Value::text("SCOTT")), bind("3", Value::text("PKG"))});
    EXPECT_EQ(both.size(), 6u);
}

TEST_F(DictionaryTest, ShowParametersAndSga)
{
    const char* parameters = "  SELECT name \"Параметр\", DECODE(type, 1, 'boolean',\r\n"
                             "         2, 'string', 3, 'integer', 4, 'file',\r\n"
                             "        'unknown') \"Тип\", value \"Значение\"\r\n"
                             "    FROM v$parameter\r\n"
                             "   WHERE UPPER(name) LIKE :1\r\n"
                             "ORDER BY 1";
    Rows r = rows(parameters, {bind("1", Value::text("%BLOCK_SIZE%"))});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0][0], "db_block_size");
    EXPECT_EQ(r[0][1], "integer");
    EXPECT_EQ(r[0][2], "4096");
    run("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD'");
    EXPECT_EQ(rows(parameters, {bind("1", Value::text("%NLS_DATE_FORMAT%"))})[0][2], "YYYY-MM-DD");
    const char* sga = "SELECT 'Total System Global Area' \"Название\", SUM(value) \"Значение\", 'байт' \"Ед.изм\"\r\n"
                      "  FROM v$sga\r\n"
                      " UNION ALL\r\n"
                      "SELECT name \"Название\", value \"Значение\",'байт'\"Ед.изм\"\r\n"
                      "  FROM v$sga";
    Outcome o = run(sga);
    ASSERT_GE(o.rows.size(), 2u);
    EXPECT_EQ(o.rows[0][0], "Total System Global Area");
    EXPECT_EQ(o.result.columns[2].name, "Ед.изм");
    EXPECT_GT(std::stoll(o.rows[0][1]), 0);
}

TEST_F(DictionaryTest, StatisticsOfAnotherSessionMove)
{
    auto trace = driver->logOn(request("scott", "tiger")).connection;
    std::string sid = value("SELECT sid FROM sys.v_$mystat WHERE rownum < 2");
    auto snapshot = [&] { return run(kStatistics, {bind("1", Value::text(sid))}, trace.get()).rows; };
    Rows before = snapshot();
    ASSERT_EQ(before.size(), 10u);
    run("CREATE TABLE t (x NUMBER)");
    run("INSERT INTO t SELECT 1 FROM dual UNION ALL SELECT 2 FROM dual");
    rows("SELECT x FROM t ORDER BY x DESC");
    Rows after = snapshot();
    ASSERT_EQ(after.size(), 10u);
    std::map<std::string, long long> delta;
    for (size_t i = 0; i < after.size(); ++i) delta[after[i][0]] = std::stoll(after[i][1]) - std::stoll(before[i][1]);
    EXPECT_GT(delta["consistent gets"], 0);
    EXPECT_GT(delta["SQL*Net roundtrips to/from client"], 0);
    EXPECT_GT(delta["bytes sent via SQL*Net to client"], 0);
    EXPECT_GE(delta["sorts (memory)"], 1);
}

TEST_F(DictionaryTest, ExplainPlanAndXplan)
{
    run("CREATE TABLE emp (empno NUMBER PRIMARY KEY, ename VARCHAR2(10))");
    run("DELETE FROM plan_table WHERE statement_id='42'");
    Outcome e = run("EXPLAIN PLAN SET STATEMENT_ID='42' FOR SELECT ename FROM emp ORDER BY ename");
    EXPECT_EQ(e.result.functionCode, 27);
    EXPECT_EQ(value("SELECT COUNT(*) FROM plan_table WHERE statement_id = '42'"), "3");
    EXPECT_EQ(value("SELECT operation || ' ' || options FROM plan_table WHERE statement_id = '42' AND object_name = 'EMP'"),
              "TABLE ACCESS FULL");
    Rows plan = rows("SELECT plan_table_output FROM TABLE (dbms_xplan.display)");
    ASSERT_GE(plan.size(), 7u);
    std::string all;
    for (auto& r : plan) all += r[0] + "\n";
    EXPECT_NE(all.find("| Id  | Operation"), std::string::npos) << all;
    EXPECT_NE(all.find("SELECT STATEMENT"), std::string::npos) << all;
    EXPECT_NE(all.find("TABLE ACCESS FULL"), std::string::npos) << all;
    for (auto& r : plan) {  // the rules and the table rows line up
        if (!r[0].empty() && (r[0][0] == '-' || r[0][0] == '|')) {
            EXPECT_EQ(r[0].size(), plan[3][0].size()) << all;
        }
    }
    run("EXPLAIN PLAN FOR SELECT * FROM emp WHERE empno = 1");
    Rows second = rows("SELECT * FROM TABLE(dbms_xplan.display)");
    std::string text;
    for (auto& r : second) text += r[0] + "\n";
    EXPECT_NE(text.find("INDEX RANGE SCAN"), std::string::npos) << text;
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
