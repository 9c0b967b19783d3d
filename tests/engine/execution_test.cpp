// Executing statements on the scripted server: rows, feedback, error reports, compilation
// listings, server output, autotrace and stopping.
#include <gtest/gtest.h>

#include "engine/autotrace.h"
#include "engine_fixture.h"

namespace tvx::testing {
namespace {

using oracle::DataKind;
using oracle::Value;
using oracle::fake::FakeColumn;

class Execution : public EngineTest {
protected:
    // Runs a script and stops it once the server is inside a delayed call.
    std::string runStopping(const std::string& text)
    {
        script.ClearOutput();
        EXPECT_TRUE(host.Run(text));
        EXPECT_TRUE(server->waitUntilDelaying());
        host.Stop();
        host.Wait();
        return script.Output.asPlainText();
    }

    void emp()
    {
        server->on("select ename, sal from emp")
            .returns({{"ENAME", DataKind::String}, {"SAL", DataKind::Number}},
                     {{"SMITH", "800"}, {"ALLEN", "1600"}, {"WARD", std::nullopt}, {"JONES", "2975"}, {"KING", "5000"}});
    }
};

TEST_F(Execution, QueryPrintsHeadedPaddedColumns)
{
    emp();
    EXPECT_EQ(run("select ename, sal from emp;"),
              "SQL> select ename, sal from emp;\n"
              "\n"
              "ENAME SAL \n"
              "----- ----\n"
              "SMITH 800 \n"
              "ALLEN 1600\n"
              "WARD      \n"
              "JONES 2975\n"
              "KING  5000\n"
              "\n"
              "Выбрано: 5 строк\n"
              "\n");
    EXPECT_EQ(script.Commands[0].Status, csSucceeded);
    EXPECT_EQ(script.ErrorCount, 0);
}

TEST_F(Execution, RowCapMeasuresAndPrintsOnlyTheFirstRows)
{
    emp();
    script.MaxRowCount = 2;
    script.Echo = false;
    EXPECT_EQ(run("select ename, sal from emp;"),
              "\nENAME SAL \n----- ----\nSMITH 800 \nALLEN 1600\n\nВыбрано: 5 строк\nВыведено: 2 строки\n\n");
    script.MaxRowCount = 5;
    EXPECT_EQ(run("select ename, sal from emp;").find("Выведено"), std::string::npos);
}

TEST_F(Execution, HeadingOffNullColumnAndWidthCap)
{
    server->on("select * from t")
        .returns({{"A_LONG_HEADING", DataKind::String}, {"N", DataKind::Number}}, {{"abcdefghij", std::nullopt}});
    script.Echo = false;
    script.FeedBack = false;
    script.CharWidth = 4;
    EXPECT_EQ(run("select * from t;"), "\nA_LO N\n---- -\nabcd  \n\n\n");
    script.Heading = false;
    EXPECT_EQ(run("select * from t;"), "\nabcd  \n\n\n");
}

TEST_F(Execution, WrapSplitsLongValuesIntoLinesOfTheColumnWidth)
{
    server->on("select a, b from w")
        .returns({{"A", DataKind::String}, {"B", DataKind::Number}}, {{std::string(25, 'x'), "1"}, {"short", "2"}});
    script.Echo = false;
    script.FeedBack = false;
    script.CharWidth = 10;
    script.Wrap = true;
    const std::string ten(10, 'x');
    EXPECT_EQ(run("select a, b from w;"),
              "\nA          B\n---------- -\n" +
                  ten + " 1\n" +
                  ten + "  \n" +
                  "xxxxx       \n"
                  "short      2\n"
                  "            \n"
                  "\n\n");
}

TEST_F(Execution, UnusualResults)
{
    script.Echo = false;
    script.FeedBack = false;
    // Only NULLs: each column is as wide as its heading.
    server->on("select a, bb from n").returns({{"A", DataKind::String}, {"BB", DataKind::Number}},
                                              {{std::nullopt, std::nullopt}});
    EXPECT_EQ(run("select a, bb from n;"), "\nA BB\n- --\n    \n\n\n");
    // No columns at all.
    server->on("select from nothing").returns({}, {});
    EXPECT_EQ(run("select from nothing;"), "\n\n\n\n\n");
    // A 100,000-character value is cut at the column cap.
    server->on("select v from big").returns({{"V", DataKind::String}}, {{std::string(100000, 'v')}});
    script.CharWidth = 1000;
    std::string out = run("select v from big;");
    EXPECT_NE(out.find("\n" + std::string(1000, 'v') + "\n"), std::string::npos);
    EXPECT_EQ(out.find(std::string(1001, 'v')), std::string::npos);
}

TEST_F(Execution, AFailureThatIsNoServerErrorStillEndsTheStatementWithAMessage)
{
    server->on("select broken").returns({{"X", DataKind::String}}, {}).action([](const std::string&, auto&) {
        throw std::runtime_error("driver fault");
    });
    script.Echo = false;
    EXPECT_EQ(run("select broken;\nprompt next"), "\nОшибка выполнения: driver fault\n\nnext\n");
    EXPECT_EQ(script.Commands[0].Status, csFailed);
}

TEST_F(Execution, CompletionMessagesFollowTheFunctionCode)
{
    struct Case {
        const char* sql;
        int code;
        long long rows;
        const char* message;
    } cases[] = {
        {"update t set a = 1", 5, 0, "Изменено: 0 строк"},
        {"insert into t values (1)", 3, 1, "Вставлено: 1 строка"},
        {"delete from t", 9, 111, "Удалено: 111 строка"},
        {"commit", 54, 0, "Commit complete"},
        {"grant select on t to u", 28, 0, "Grant succeeded"},
        {"alter procedure p compile", 25, 0, "Процедура изменена"},
        {"merge into t using u on (1=1) when matched then update set a = 1", 0, 0, "Выполнено"},
        {"audit session", 39, 0, "Audit succeeded"},
    };
    script.Echo = false;
    for (const Case& c : cases) {
        server->on(c.sql).completes(c.code, c.rows);
        EXPECT_EQ(run(std::string(c.sql) + ";"), std::string("\n") + c.message + "\n\n") << c.sql;
    }
    script.FeedBack = false;
    EXPECT_EQ(run("commit;"), "\n\n");
}

TEST_F(Execution, ErrorReportLocatesTheLineAndColumn)
{
    // The offset counts the CR of the first line: "select a,\r\n" is 11 characters.
    server->on("select a,\r\n       bad from t").fails(904, "ORA-00904: \"BAD\": invalid identifier\n  ", 18);
    EXPECT_EQ(run("select a,\n       bad from t;"),
              "SQL> select a,\n"
              "  2>        bad from t;\n"
              "\n"
              "       bad from t\n"
              "       *\n"
              "Ошибка в строке 2:\n"
              "ORA-00904: \"BAD\": invalid identifier\n"
              "\n");
    EXPECT_EQ(script.Commands[0].Status, csFailed);
    EXPECT_EQ(script.ErrorCount, 1);
}

TEST_F(Execution, ErrorReportEdgeOffsets)
{
    script.Echo = false;
    server->on("lock 1 from dual").fails(900, "ORA-00900: invalid SQL statement", 0);
    EXPECT_EQ(run("lock 1 from dual;"), "\nlock 1 from dual\n*\nОшибка в строке 1:\nORA-00900: invalid SQL statement\n\n");
    server->on("insert into t values (1)").fails(1, "ORA-00001: unique constraint (SCOTT.PK) violated", -1);
    EXPECT_EQ(run("insert into t values (1);"), "\nORA-00001: unique constraint (SCOTT.PK) violated\n\n");
    // An offset past the end is clamped: the last line is shown.
    server->on("select 1\r\nfrom dual").fails(933, "ORA-00933: SQL command not properly ended", 500);
    EXPECT_EQ(run("select 1\nfrom dual;"),
              "\nfrom dual\n         *\nОшибка в строке 2:\nORA-00933: SQL command not properly ended\n\n");
}

TEST_F(Execution, CompilationErrorsAreListedFromTheDictionary)
{
    const std::string listing = "SELECT line,position,text FROM all_errors WHERE owner\r\n       LIKE NVL(:1,'%') AND name LIKE :2";
    server->on("create or replace procedure scott.p is\r\nbegin x; end;").completes(24).warning(32);
    server->on(listing).returns({{"LINE", DataKind::Number}, {"POSITION", DataKind::Number}, {"TEXT", DataKind::String}},
                                {{"2", "7", "PLS-00201: identifier 'X' must be declared"}});
    script.Echo = false;
    EXPECT_EQ(run("create or replace procedure scott.p is\nbegin x; end;\n/"),
              "\nПроцедура изменена\n"
              "Внимание: объект P создан с ошибками компиляции.\n"
              "\nLINE POSITION TEXT                                      \n"
              "---- -------- ------------------------------------------\n"
              "2    7        PLS-00201: identifier 'X' must be declared\n"
              "\n\n");
    EXPECT_EQ(script.Commands[0].Status, csCompiledWithErrors);
    EXPECT_EQ(script.ErrorCount, 1);
    auto executes = server->calls("execute");
    ASSERT_GE(executes.size(), 2u);
    const auto& binds = executes.back().binds;
    ASSERT_EQ(binds.size(), 2u);
    EXPECT_EQ(binds[0].value.asText(), "SCOTT");
    EXPECT_EQ(binds[1].value.asText(), "P");

    // An unqualified name binds a null owner.
    server->on("create procedure q is\r\nbegin x; end;").completes(24).warning(32);
    run("create procedure q is\nbegin x; end;\n/");
    const auto b2 = server->calls("execute").back().binds;
    EXPECT_TRUE(b2[0].value.isNull());
    EXPECT_EQ(b2[1].value.asText(), "Q");
}

TEST_F(Execution, ServerOutputComesAfterRowsAndBeforeFeedback)
{
    server->on("begin\r\n  dbms_output.put_line('a');\r\nend;").completes(34).dbmsOutput({"a", "b", "c"});
    script.ServerOutput = true;
    script.Echo = false;
    EXPECT_EQ(run("begin\n  dbms_output.put_line('a');\nend;\n/"),
              "\na\nb\nc\n\nPL/SQL procedure successfully completed\n\n");
    EXPECT_EQ(server->calls("enable_dbms_output").size(), 1u);
    EXPECT_EQ(server->calls("enable_dbms_output")[0].number, 1000);
}

TEST_F(Execution, NotConnectedIsAFailedStatement)
{
    session.logOff();
    script.Echo = false;
    EXPECT_EQ(run("select 1 from dual;\nprompt after"), "\nORA-03114: not connected to ORACLE\n\nafter\n");
    EXPECT_EQ(script.ErrorCount, 1);
}

TEST_F(Execution, TimingShowsWholeSecondsAndThreeDigitMilliseconds)
{
    using namespace std::chrono;
    struct Case {
        nanoseconds elapsed;
        const char* text;
    } cases[] = {
        {milliseconds(1250), "1.250"}, {milliseconds(1005), "1.005"}, {milliseconds(61200), "61.200"},
        {milliseconds(250), "0.250"},  {microseconds(499), "0.000"},  {microseconds(1500), "0.002"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TVxOracleScript::TimingText(c.elapsed), std::string("Затрачено времени: ") + c.text + " секунд(ы) ");

    server->on("commit").completes(54);
    script.Timing = true;
    script.Echo = false;
    std::string out = run("commit;");
    EXPECT_NE(out.find("Commit complete\nЗатрачено времени: 0.0"), std::string::npos) << out;
}

TEST_F(Execution, StopBreaksTheCallAndEndsTheRun)
{
    server->on("begin\r\n  long_call;\r\nend;").completes(34).delay(std::chrono::seconds(60));
    server->on("select 1 from dual").returns({{"1", DataKind::Number}}, {{"1"}});
    script.Echo = false;
    std::string out = runStopping("begin\n  long_call;\nend;\n/\nselect 1 from dual;");
    EXPECT_NE(out.find("ORA-01013"), std::string::npos) << out;
    EXPECT_EQ(script.Commands[0].Status, csFailed);
    EXPECT_EQ(script.CurrentCommand, &script.Commands[1]);
    EXPECT_EQ(server->executedSql().size(), 1u);
}

TEST_F(Execution, StopWhileFetching)
{
    server->on("select n from big")
        .generate({{"N", DataKind::Number}}, 100000,
                  [](size_t row, oracle::RowStore& out) { out.addText(std::to_string(row)); })
        .delayPerFetch(std::chrono::seconds(60), 3);
    script.Echo = false;
    std::string out = runStopping("select n from big;");
    EXPECT_NE(out.find("ORA-01013"), std::string::npos) << out;
    EXPECT_EQ(out.find("Выбрано"), std::string::npos);
}

TEST_F(Execution, AutotraceStatisticsAndPlan)
{
    server->setAuditSessionId("4711");
    server->on("SELECT sid FROM sys.v_$mystat WHERE rownum < 2").returns({{"SID", DataKind::Number}}, {{"42"}});
    server->on(AutoTraceSession::kStatisticsQuery)
        .returns({{"NAME", DataKind::String}, {"VALUE", DataKind::Number}}, {{"recursive calls", "10"}, {"consistent gets", "100"}})
        .then()
        .returns({{"NAME", DataKind::String}, {"VALUE", DataKind::Number}}, {{"recursive calls", "13"}, {"consistent gets", "150"}});
    server->on("DELETE FROM plan_table WHERE statement_id='4711'").completes(9, 0);
    server->on("EXPLAIN PLAN SET STATEMENT_ID='4711' FOR select ename, sal from emp").completes(27);
    server->on("SELECT plan_table_output FROM TABLE (dbms_xplan.display)")
        .returns({{"PLAN_TABLE_OUTPUT", DataKind::String}}, {{"| 0 | SELECT STATEMENT |"}, {"| 1 |  TABLE ACCESS FULL| EMP |"}});
    emp();
    script.ServerVersion = 1102000100;
    script.SetAutoTrace(atStatistics | atExplain | atSuppress);
    EXPECT_EQ(server->openSessions(), 2);
    script.Echo = false;
    EXPECT_EQ(run("select ename, sal from emp;"),
              "\nВыбрано: 5 строк\n"
              "\nПлан выполнения:\n" + std::string(50, '-') + "\n"
              "| 0 | SELECT STATEMENT |\n| 1 |  TABLE ACCESS FULL| EMP |\n"
              "\nСтатистика:\n" + std::string(50, '-') + "\n"
              "recursive calls                           3\n"
              "consistent gets                           50\n"
              "\n");
    // The statistics were read through the second session with the SID as :1.
    auto stats = server->calls("execute");
    bool found = false;
    for (const auto& c : stats)
        if (c.sql == AutoTraceSession::kStatisticsQuery) {
            found = true;
            EXPECT_EQ(c.session, 2);
            EXPECT_EQ(c.binds.at(0).value.asText(), "42");
        }
    EXPECT_TRUE(found);

    // A CREATE TABLE gets no plan; leaving statistics logs the second session off.
    script.SetAutoTrace(atExplain);
    EXPECT_EQ(server->openSessions(), 1);
    server->on("create table t (a number)").completes(1);
    EXPECT_EQ(run("create table t (a number);"), "\nТаблица создана\n\n");
}

TEST_F(Execution, PlanBeforeRelease10UsesTheConnectByListing)
{
    server->setAuditSessionId("7");
    server->on("DELETE FROM plan_table WHERE statement_id='7'").completes(9);
    server->onPattern("EXPLAIN PLAN SET STATEMENT_ID='7' FOR .*").fails(2404, "ORA-02404: specified plan table not found");
    emp();
    script.ServerVersion = 902000100;
    script.SetAutoTrace(atExplain | atSuppress);
    script.Echo = false;
    std::string out = run("select ename, sal from emp;");
    EXPECT_NE(out.find("План выполнения:\n" + std::string(50, '-') + "\nОшибка: ORA-02404: specified plan table not found\n"),
              std::string::npos)
        << out;
}

}  // namespace
}  // namespace tvx::testing
