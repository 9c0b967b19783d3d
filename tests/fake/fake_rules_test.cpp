// Which rule answers a statement, and what a rule answers.
#include "fake_fixture.h"

namespace tvx::oracle::fake::fake_test {
namespace {

TEST(FakeRuleMatching, ExactTextsAndPatterns)
{
    struct Case {
        const char* rule;
        bool pattern;
        const char* sql;
        bool matches;
    };
    const Case cases[] = {
        {"SELECT 1 FROM dual", false, "SELECT 1 FROM dual", true},
        {"SELECT 1 FROM dual", false, "SELECT 1 FROM dual \t\r\n", true},
        {"SELECT 1 FROM dual \n", false, "SELECT 1 FROM dual", true},
        {"SELECT 1 FROM dual", false, " SELECT 1 FROM dual", false},
        {"SELECT 1 FROM dual", false, "select 1 from dual", false},
        {"SELECT 1 FROM dual", false, "SELECT 1 FROM dual;", false},
        {"SELECT a\r\nFROM t", false, "SELECT a\nFROM t", false},
        {"DELETE FROM t.*", true, "delete from tab where x = 1", true},
        {"DELETE FROM t.*", true, "DELETE FROM t\r\n", true},
        {"DELETE FROM t.*", true, "XDELETE FROM t", false},
        {"DELETE FROM t.*", true, "DELETE FROM t\nWHERE x = 1", false},
        {R"(DELETE FROM t[\s\S]*)", true, "DELETE FROM t\nWHERE x = 1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " / " + c.sql);
        FakeServer server;
        auto connection = server.logOn({"U", "P", "FAKE"}).connection;
        (c.pattern ? server.onPattern(c.rule) : server.on(c.rule)).completes(9, 7);
        if (c.matches) {
            EXPECT_EQ(run(*connection, c.sql).result.rowsProcessed, 7);
        } else {
            EXPECT_EQ(oracleErrorOf([&] { run(*connection, c.sql); }).code(), 900);
        }
    }
}

TEST_F(FakeServerTest, UnmatchedStatementFailsNamingItAndIsStillLogged)
{
    server->on("SELECT 1 FROM dual").returns({{"1", DataKind::Number}}, {{"1"}});
    OracleError e = oracleErrorOf([&] { run(*connection, "SELECT 2 FROM dual  \n"); });
    EXPECT_EQ(e.code(), 900);
    EXPECT_EQ(e.message(), "ORA-00900: invalid SQL statement (no rule for: SELECT 2 FROM dual)");
    EXPECT_EQ(server->executedSql(), std::vector<std::string>{"SELECT 2 FROM dual  \n"});
}

TEST_F(FakeServerTest, NewestRuleWinsAndOlderOnesStayAsFallback)
{
    server->onAny().completes(0, 0);
    server->on("UPDATE t SET x = 1").completes(5, 1);
    server->onPattern("UPDATE t .*").completes(5, 2);
    EXPECT_EQ(run(*connection, "UPDATE t SET x = 1").result.rowsProcessed, 2);
    EXPECT_EQ(run(*connection, "ALTER SESSION SET x = 1").result.functionCode, 0);
    server->on("UPDATE t SET x = 1").completes(5, 3);
    EXPECT_EQ(run(*connection, "UPDATE t SET x = 1").result.rowsProcessed, 3);
}

TEST_F(FakeServerTest, StepsAnswerSuccessiveCallsAndTheLastRepeats)
{
    const std::string sql = "SELECT sid FROM sys.v_$mystat WHERE rownum < 2";
    FakeRule& rule = server->on(sql)
                         .fails(942, "table or view does not exist")
                         .then()
                         .returns({{"SID", DataKind::Number}}, {{"17"}})
                         .then()
                         .returns({{"SID", DataKind::Number}}, {{"18"}});
    EXPECT_EQ(oracleErrorOf([&] { run(*connection, sql); }).code(), 942);
    EXPECT_EQ(run(*connection, sql).rows.text(0, 0), "17");
    EXPECT_EQ(run(*connection, sql).rows.text(0, 0), "18");
    EXPECT_EQ(run(*connection, sql).rows.text(0, 0), "18");
    EXPECT_EQ(rule.timesUsed(), 4u);
}

TEST_F(FakeServerTest, UsedUpRuleGivesWayToOlderRules)
{
    server->on("INSERT INTO t VALUES (1)").completes(3, 1);
    server->on("INSERT INTO t VALUES (1)").fails(1, "unique constraint (SCOTT.PK) violated").then().completes(3, 2).once();
    EXPECT_EQ(oracleErrorOf([&] { run(*connection, "INSERT INTO t VALUES (1)"); }).code(), 1);
    EXPECT_EQ(run(*connection, "INSERT INTO t VALUES (1)").result.rowsProcessed, 2);
    EXPECT_EQ(run(*connection, "INSERT INTO t VALUES (1)").result.rowsProcessed, 1);
    EXPECT_EQ(run(*connection, "INSERT INTO t VALUES (1)").result.rowsProcessed, 1);
}

TEST_F(FakeServerTest, FailuresCarryCodeMessageAndOffset)
{
    struct Case {
        std::function<void(FakeRule&)> setUp;
        int code;
        const char* message;
        int offset;
    };
    const Case cases[] = {
        {[](FakeRule& r) { r.fails(904, "ORA-00904: \"X\": invalid identifier", 7); }, 904,
         "ORA-00904: \"X\": invalid identifier", 7},
        {[](FakeRule& r) { r.fails(942, "table or view does not exist"); }, 942,
         "ORA-00942: table or view does not exist", -1},
        {[](FakeRule& r) { r.fails(OracleError(6550, "ORA-06550: line 1, column 7:\nPLS-00201\n", 0)); }, 6550,
         "ORA-06550: line 1, column 7:\nPLS-00201\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        c.setUp(server->on("SELECT x FROM y"));
        OracleError e = oracleErrorOf([&] { run(*connection, "SELECT x FROM y"); });
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.message(), c.message);
        EXPECT_EQ(e.offset(), c.offset);
    }
}

TEST_F(FakeServerTest, StatementResultCarriesFunctionCodeRowsAndWarning)
{
    server->on("CREATE PROCEDURE p IS BEGIN x; END;").completes(24, 0).warning(kWarningCompilationErrors);
    server->onPattern("DELETE FROM t.*").completes(9, 3);
    Executed created = run(*connection, "CREATE PROCEDURE p IS BEGIN x; END;");
    EXPECT_EQ(created.result.functionCode, 24);
    EXPECT_EQ(created.result.warningFlags, kWarningCompilationErrors);
    EXPECT_FALSE(created.result.isQuery);
    Executed deleted = run(*connection, "DELETE FROM t WHERE 1 = 1");
    EXPECT_EQ(deleted.result.functionCode, 9);
    EXPECT_EQ(deleted.result.rowsProcessed, 3);
    EXPECT_EQ(deleted.result.warningFlags, 0);
}

TEST_F(FakeServerTest, QueryDeliversCellsWithNullsApartFromEmptyText)
{
    server->on("SELECT * FROM emp")
        .returns({{"EMPNO", DataKind::Number}, {"ENAME", DataKind::String, 10}},
                 {{"7369", "SMITH"}, {"7499", std::nullopt}, {"7521", ""}});
    Executed q = run(*connection, "SELECT * FROM emp");
    EXPECT_TRUE(q.result.isQuery);
    EXPECT_EQ(q.result.functionCode, 4);
    ASSERT_EQ(q.result.columns.size(), 2u);
    EXPECT_EQ(q.result.columns[0].name, "EMPNO");
    EXPECT_EQ(q.result.columns[1].name, "ENAME");
    ASSERT_EQ(q.rows.rowCount(), 3u);
    EXPECT_EQ(q.rows.text(0, 1), "SMITH");
    EXPECT_TRUE(q.rows.isNull(1, 1));
    EXPECT_FALSE(q.rows.isNull(2, 1));
    EXPECT_EQ(q.rows.text(2, 1), "");
    EXPECT_EQ(q.rows.text(2, 0), "7521");
}

TEST(FakeRuleColumns, WidthAndTypeComeFromTheKindUnlessGiven)
{
    struct Case {
        FakeColumn column;
        std::vector<std::optional<std::string>> values;
        int width;
        int oracleType;
    };
    const Case cases[] = {
        {{"N", DataKind::Number}, {"123456789012345"}, 10, 2},
        {{"D", DataKind::Date}, {"2024-01-01"}, 8, 12},
        {{"S", DataKind::String}, {"ab", "abcdef", std::nullopt}, 6, 1},
        {{"S", DataKind::String}, {std::nullopt}, 10, 1},
        {{"S", DataKind::String}, {}, 10, 1},
        {{"U", DataKind::String}, {"Привет"}, 6, 1},
        {{"C", DataKind::Clob}, {"a long text of many characters"}, 10, 112},
        {{"B", DataKind::Blob}, {"\x01\x02"}, 10, 113},
        {{"R", DataKind::Raw}, {"FF"}, 10, 23},
        {{"W", DataKind::String, 25}, {"abc"}, 25, 1},
        {{"T", DataKind::String, 0, 96}, {"abc"}, 3, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column.name);
        FakeServer server;
        auto connection = server.logOn({"U", "P", ""}).connection;
        std::vector<FakeRow> rows;
        for (const auto& v : c.values)
            rows.push_back({v});
        server.on("SELECT").returns({c.column}, rows);
        ColumnInfo info = run(*connection, "SELECT").result.columns.at(0);
        EXPECT_EQ(info.kind, c.column.kind);
        EXPECT_EQ(info.displayWidth, c.width);
        EXPECT_EQ(info.oracleType, c.oracleType);
    }
}

TEST(FakeRuleSetup, RowWithWrongCellCountIsRefused)
{
    FakeServer server;
    EXPECT_THROW(server.on("SELECT").returns({{"A"}, {"B"}}, {{"1", "2"}, {"3"}}), std::invalid_argument);
    EXPECT_THROW(server.onPattern("SELECT ("), std::regex_error);
}

TEST_F(FakeServerTest, FetchHonoursMaxRowsAndLogsEachRoundTrip)
{
    server->on("SELECT big").generate({{"N", DataKind::Number}, {"TEXT", DataKind::String}}, 2500,
                                      [](size_t row, RowStore& out) {
                                          out.addText(std::to_string(row + 1));
                                          out.addText("row " + std::to_string(row + 1));
                                      });
    server->on("SELECT small").returns({{"N", DataKind::Number}}, {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}});

    Executed big = run(*connection, "SELECT big");
    EXPECT_EQ(big.batches, (std::vector<size_t>{1000, 1000, 500, 0}));
    ASSERT_EQ(big.rows.rowCount(), 2500u);
    EXPECT_EQ(big.rows.text(999, 1), "row 1000");
    EXPECT_EQ(big.rows.text(1000, 0), "1001");
    EXPECT_EQ(big.rows.text(2499, 1), "row 2500");
    std::vector<Call> fetches = server->calls("fetch");
    ASSERT_EQ(fetches.size(), 4u);
    for (const Call& f : fetches) {
        EXPECT_EQ(f.sql, "SELECT big");
        EXPECT_EQ(f.number, 1000);
    }

    std::vector<BindVariable> none;
    Executed small = run(*connection, "SELECT small", none, 2);
    EXPECT_EQ(small.batches, (std::vector<size_t>{2, 2, 1, 0}));
    EXPECT_EQ(small.rows.text(4, 0), "5");
}

TEST_F(FakeServerTest, FetchOutsideAnOpenQueryFails)
{
    server->on("SELECT a").returns({{"A"}}, {{"1"}});
    server->on("COMMIT").completes(54);
    auto statement = connection->newStatement();
    RowStore rows;
    rows.reset(1);
    EXPECT_EQ(oracleErrorOf([&] { statement->fetch(rows, 10); }).code(), 1002);
    std::vector<BindVariable> none;
    statement->execute("SELECT a", none);
    statement->close();
    statement->close();
    EXPECT_EQ(oracleErrorOf([&] { statement->fetch(rows, 10); }).code(), 1002);
    statement->execute("COMMIT", none);
    EXPECT_EQ(oracleErrorOf([&] { statement->fetch(rows, 10); }).code(), 1002);
}

TEST_F(FakeServerTest, FetchFailsAfterTheGivenRows)
{
    server->on("SELECT to_number(x) FROM t")
        .returns({{"N", DataKind::Number}}, {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}})
        .failsAfterRows(3, 1722, "invalid number");
    auto statement = connection->newStatement();
    std::vector<BindVariable> none;
    statement->execute("SELECT to_number(x) FROM t", none);
    RowStore rows;
    rows.reset(1);
    EXPECT_EQ(statement->fetch(rows, 2), 2u);
    EXPECT_EQ(statement->fetch(rows, 2), 1u);
    OracleError e = oracleErrorOf([&] { statement->fetch(rows, 2); });
    EXPECT_EQ(e.message(), "ORA-01722: invalid number");
    EXPECT_EQ(rows.rowCount(), 3u);
    EXPECT_EQ(oracleErrorOf([&] { statement->fetch(rows, 2); }).code(), 1002);
}

}  // namespace
}  // namespace tvx::oracle::fake::fake_test
