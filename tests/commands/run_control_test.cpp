// EXIT, WHENEVER, ACCEPT, COLUMN ... NEW_VALUE and START: how install scripts steer a run.
#include <gtest/gtest.h>

#include <string>

#include "engine_fixture.h"
#include "test_files.h"

namespace tvx {
namespace {

using oracle::DataKind;
using oracle::OracleError;
using testing::EngineTest;
using testing::TempDir;

class RunControl : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        script.Echo = false;
        server->on("delete bad").fails(942, "table or view does not exist");
        server->on("delete good").completes(3, 1);
    }
};

TEST_F(RunControl, ExitEndsTheRunWithItsStatusAndCommitsOrRollsBack)
{
    struct Case {
        const char* script;
        std::optional<int> status;
        const char* ending;  // the call made before the run ends
    } const cases[] = {
        {"exit", std::nullopt, "commit"},
        {"quit success", 0, "commit"},
        {"exit failure rollback", 1, "rollback"},
        {"EXIT 7", 7, "commit"},
        {"exit warning commit", 2, "commit"},
    };
    for (const Case& c : cases) {
        server->clearCalls();
        EXPECT_EQ(run(std::string(c.script) + "\nprompt never"), "") << c.script;
        EXPECT_TRUE(script.ExitRequested) << c.script;
        EXPECT_EQ(script.ExitStatus, c.status) << c.script;
        EXPECT_EQ(server->calls(c.ending).size(), 1u) << c.script;
    }
}

TEST_F(RunControl, ExitTakesItsStatusFromABindVariableADefinitionOrTheLastError)
{
    run("variable rc number\nvariable rc = 5\nexit :rc");
    EXPECT_EQ(script.ExitStatus, 5);
    run("define code = 9\nexit code");
    EXPECT_EQ(script.ExitStatus, 9);
    run("delete bad;\nexit sql.sqlcode");
    EXPECT_EQ(script.ExitStatus, 942);
    EXPECT_EQ(run("exit nonsense\nprompt goes on"), "Код завершения nonsense не является целым числом\ngoes on\n");
    EXPECT_FALSE(script.ExitRequested);
}

TEST_F(RunControl, WheneverSqlErrorExitEndsTheRunAfterTheErrorReport)
{
    const std::string out = run("whenever sqlerror exit sql.sqlcode rollback\ndelete good;\ndelete bad;\nprompt never");
    EXPECT_NE(out.find("ORA-00942"), std::string::npos) << out;
    EXPECT_EQ(out.find("never"), std::string::npos) << out;
    EXPECT_EQ(script.ExitStatus, 942);
    EXPECT_EQ(server->calls("rollback").size(), 1u);

    // Without a status the run still ends as failed; CONTINUE turns it off again.
    run("whenever sqlerror exit\ndelete bad;");
    EXPECT_EQ(script.ExitStatus, 1);
    EXPECT_NE(run("whenever sqlerror continue\ndelete bad;\nprompt goes on").find("\ngoes on\n"), std::string::npos);
    EXPECT_FALSE(script.ExitRequested);
}

TEST_F(RunControl, WheneverOsErrorActsOnFileFailuresOnly)
{
    run("whenever oserror exit 3\nset nosuch on\nprompt after usage error\n@no_such_file\nprompt never");
    EXPECT_TRUE(script.ExitRequested);
    EXPECT_EQ(script.ExitStatus, 3);
    EXPECT_EQ(script.FailureCount, 2);  // the SET and the missing file
}

TEST_F(RunControl, WheneverUsageErrors)
{
    struct Case {
        const char* command;
        const char* message;
    } const cases[] = {
        {"whenever", "WHENEVER: ожидается SQLERROR или OSERROR"},
        {"whenever sqlerror", "WHENEVER: ожидается EXIT или CONTINUE"},
        {"whenever sqlerror exit 1 keep", "Неверное слово \"keep\": ожидается COMMIT или ROLLBACK"},
        {"whenever sqlerror continue later", "WHENEVER ... CONTINUE: ожидается NONE, COMMIT или ROLLBACK"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.command), std::string(c.message) + "\n") << c.command;
}

TEST_F(RunControl, AcceptAsksTheHostAndFallsBackToTheDefault)
{
    std::vector<ValueRequest> asked;
    std::string answer = "Secret1";
    bool canAsk = true;
    events.onValue = [&](ValueRequest& r) {
        asked.push_back(r);
        r.value = answer;
        return canAsk ? HostAnswer::Done : HostAnswer::Cancelled;
    };
    run("define room = 12\naccept pass char prompt 'Password for &room: ' hide");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].name, "pass");
    EXPECT_EQ(asked[0].prompt, "Password for 12: ");
    EXPECT_TRUE(asked[0].hide);
    EXPECT_EQ(run("define pass"), "PASS = Secret1\n");

    answer = "";
    run("accept tbs default 'USERS'");
    EXPECT_EQ(asked.back().prompt, "Введите значение для tbs: ");
    EXPECT_EQ(run("define tbs"), "TBS = USERS\n");

    canAsk = false;
    run("accept n number default 42 noprompt");
    EXPECT_EQ(run("define n"), "N = 42\n");
    EXPECT_EQ(run("accept m number"),
              "ACCEPT m: значение не у кого спросить (нет терминала или входного потока), а значения по умолчанию нет\n");
    canAsk = true;
    answer = "forty";
    EXPECT_EQ(run("accept n number"), "ACCEPT n: \"forty\" не является числом\n");
    EXPECT_EQ(script.FailureCount, 1);
}

TEST_F(RunControl, ColumnNewValueDefinesTheLastRowsValue)
{
    server->on("select name from t").returns({{"NAME", DataKind::String}}, {{"first"}, {"last"}});
    run("column name new_value last_name noprint\ncolumn other format a10\nselect name from t;");
    EXPECT_EQ(run("define last_name"), "LAST_NAME = last\n");
    // COLUMN alone lists every column's settings.
    EXPECT_EQ(run("column x heading 'X'\ncolumn"), "COLUMN NAME ON\nNOPRINT\nNEW_VALUE last_name\nCOLUMN OTHER ON\nFORMAT A10\n"
                                                  "COLUMN X ON\nHEADING 'X' headsep '|'\n");
}

TEST_F(RunControl, StartRunsAFileWithArgumentsAndExitInsideItEndsTheWholeRun)
{
    TempDir dir;
    dir.file("part.sql", "define 1\nexit 4\nprompt never\n");
    // The started file runs with the caller's options: no echo here.
    EXPECT_EQ(run("start " + dir.path() + "/part one\nprompt never either"), "1 = one\n");
    EXPECT_EQ(script.ExitStatus, 4);
}

}  // namespace
}  // namespace tvx
