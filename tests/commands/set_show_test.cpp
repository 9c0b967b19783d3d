// SET: every option, its spellings, its confirmation and its usage errors; the AUTOTRACE sets;
// SHOW: the exact listing texts and values sent to the server.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "commands/console_commands.h"
#include "engine_fixture.h"

namespace tvx {
namespace {

using oracle::DataKind;
using testing::EngineTest;

// The last line written: a plain 10-point paragraph in the given colour.
void ExpectLastLine(const TVxOracleScript& script, int color)
{
    ASSERT_FALSE(script.Output.empty());
    const OutputFragment f = script.Output.fragment(script.Output.size() - 1);
    EXPECT_EQ(f.color, color) << f.text;
    EXPECT_EQ(f.size, 10);
    EXPECT_EQ(f.styles, 0u);
    EXPECT_TRUE(f.newParagraph);
}

bool IsUsageError(const std::string& output) { return output.find("ON или OFF") != std::string::npos; }

// --- ON/OFF options ---------------------------------------------------------------------------

struct SwitchCase {
    const char* command;
    bool TVxOracleScript::*property;
    bool before;
    bool after;
    const char* output;  // what the command writes (echo off)
};

class SetSwitchTest : public EngineTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SetSwitchTest, SetsThePropertyAndConfirms)
{
    const SwitchCase& c = GetParam();
    script.Echo = false;
    script.*(c.property) = c.before;
    // SET ECHO is echoed when echo was on before it; only what the command writes is compared.
    std::string out = run(c.command);
    const std::string echo = std::string("SQL> ") + c.command + "\n";
    if (out.rfind(echo, 0) == 0)
        out.erase(0, echo.size());
    EXPECT_EQ(out, c.output) << c.command;
    EXPECT_EQ(script.*(c.property), c.after) << c.command;
    if (*c.output)
        ExpectLastLine(script, IsUsageError(c.output) ? clRed : clNavy);
}

using S = TVxOracleScript;
INSTANTIATE_TEST_SUITE_P(
    Table, SetSwitchTest,
    ::testing::Values(
        SwitchCase{"SET HEADING OFF", &S::Heading, true, false, ""},
        SwitchCase{"set hea on", &S::Heading, false, true, ""},
        SwitchCase{"SET HEADING YES", &S::Heading, true, true, "HEADING должен быть установлен в ON или OFF\n"},
        SwitchCase{"SET ECHO OFF", &S::Echo, true, false, "ECHO OFF\n"},
        SwitchCase{"set echo on", &S::Echo, false, true, "ECHO ON\n"},
        SwitchCase{"SET ECHO", &S::Echo, false, false, "ECHO должен быть установлен в ON или OFF\n"},
        SwitchCase{"SET ECHO YES", &S::Echo, false, false, "ECHO должен быть установлен в ON или OFF\n"},
        SwitchCase{"SET TI ON", &S::TimePrompt, false, true, "TIME ON\n"},
        SwitchCase{"SET TIME OFF", &S::TimePrompt, true, false, "TIME OFF\n"},
        SwitchCase{"SET TIME 1", &S::TimePrompt, true, true, "TIME должен быть установлен в ON или OFF\n"},
        SwitchCase{"SET HISTORY ON", &S::HistorySave, false, true, "HISTORY ON\n"},
        SwitchCase{"SET HISTORY", &S::HistorySave, true, true, "HISTORY должен быть установлен в ON или OFF\n"},
        SwitchCase{"SET TIMI ON", &S::Timing, false, true, "TIMING ON\n"},
        SwitchCase{"SET TIMING OFF", &S::Timing, true, false, "TIMING OFF\n"},
        SwitchCase{"SET TIMING OF", &S::Timing, true, true, "TIMING должен быть установлен в ON или OFF\n"},
        SwitchCase{"SET FEED OFF", &S::FeedBack, true, false, "FEEDBACK OFF\n"},
        SwitchCase{"SET FEEDBACK ON", &S::FeedBack, false, true, "FEEDBACK ON\n"},
        // FEEDBACK n: messages of queries from n rows on; 0 is OFF.
        SwitchCase{"SET FEEDBACK 10", &S::FeedBack, true, true, "FEEDBACK 10\n"},
        SwitchCase{"SET FEEDBACK 0", &S::FeedBack, true, false, "FEEDBACK OFF\n"},
        SwitchCase{"SET FEEDBACK YES", &S::FeedBack, true, true, "FEEDBACK должен быть установлен в ON или OFF\n"},
        SwitchCase{"SET WRA ON", &S::Wrap, false, true, "WRAP ON\n"},
        SwitchCase{"SET WRAP OFF", &S::Wrap, true, false, "WRAP OFF\n"},
        SwitchCase{"SET WRAP", &S::Wrap, true, true, "WRAP должен быть установлен в ON или OFF\n"},
        SwitchCase{"SET ServerOutput on", &S::ServerOutput, false, true, "SERVEROUTPUT ON\n"},
        SwitchCase{"SET SERVEROUT OFF", &S::ServerOutput, true, false, "SERVEROUTPUT OFF\n"},
        SwitchCase{"SET SERVEROUTPUT", &S::ServerOutput, false, false,
                   "SERVEROUTPUT должен быть установлен в ON или OFF\n"}));

// --- Option words ------------------------------------------------------------------------------

struct MessageCase {
    const char* command;
    const char* output;
};

class SetMessageTest : public EngineTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(SetMessageTest, WritesTheMessage)
{
    script.Echo = false;
    EXPECT_EQ(run(GetParam().command), GetParam().output) << GetParam().command;
}

INSTANTIATE_TEST_SUITE_P(
    UnknownOptions, SetMessageTest,
    ::testing::Values(
        MessageCase{"SET TIM ON", "Неизвестная опция \"TIM\" команды SET\n"},
        MessageCase{"SET HEAD OFF", "Неизвестная опция \"HEAD\" команды SET\n"},
        MessageCase{"set serveroutputs on", "Неизвестная опция \"SERVEROUTPUTS\" команды SET\n"},
        MessageCase{"SET TABLE ON", "Неизвестная опция \"TABLE\" команды SET\n"},
        MessageCase{"SET LINESIZES 200", "Неизвестная опция \"LINESIZES\" команды SET\n"},
        MessageCase{"SET LI 200", "Неизвестная опция \"LI\" команды SET\n"},
        // SQL*Plus's words that mean nothing here are skipped with a note.
        MessageCase{"SHOW PNO", "Команда SHOW PNO не поддерживается и пропущена\n"},
        MessageCase{"SET SQLPROMPT 'x> '", "Опция SET SQLPROMPT не поддерживается и пропущена\n"},
        MessageCase{"SET ESC \\", "Опция SET ESCAPE не поддерживается и пропущена\n"},
        MessageCase{"SHOW", "Неизвестная опция \"\" команды SHOW\n"},
        MessageCase{"SHOW PARAMETER", "Неизвестная опция \"PARAMETER\" команды SHOW\n"}));

TEST_F(EngineTest, BareSetQuotesNothing)
{
    // A bare SET is SQL to the parser, so it only reaches the handler with its text given.
    script.Lines.setText("SET ECHO ON");
    script.Parse();
    script.Commands[0].SetText("SET");
    script.CurrentCommand = &script.Commands[0];
    try {
        ExecuteSet(script);
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), "Неизвестная опция \"\" команды SET");
    }
}

// --- SERVEROUTPUT ------------------------------------------------------------------------------

struct ServerOutputCase {
    const char* command;
    bool on;
    int size;
    const char* output;
};

class SetServerOutputTest : public EngineTest, public ::testing::WithParamInterface<ServerOutputCase> {};

TEST_P(SetServerOutputTest, SwitchAndSize)
{
    const ServerOutputCase& c = GetParam();
    script.Echo = false;
    EXPECT_EQ(run(c.command), c.output) << c.command;
    EXPECT_EQ(script.ServerOutput, c.on) << c.command;
    EXPECT_EQ(script.ServerOutputSize, c.size) << c.command;
    const std::string confirmation = std::string("SERVEROUTPUT ") + (c.on ? "ON\n" : "OFF\n");
    ExpectLastLine(script, c.output == confirmation ? clNavy : clRed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SetServerOutputTest,
    ::testing::Values(
        ServerOutputCase{"SET SERVEROUTPUT ON", true, 1000, "SERVEROUTPUT ON\n"},
        ServerOutputCase{"SET SERVEROUTPUT ON SIZE 1000000", true, 1000000, "SERVEROUTPUT ON\n"},
        ServerOutputCase{"SET SERVEROUT OFF SIZE 5000", false, 5000, "SERVEROUTPUT OFF\n"},
        // No range check on the size.
        ServerOutputCase{"SET SERVEROUTPUT ON SIZE -5", true, -5, "SERVEROUTPUT ON\n"},
        ServerOutputCase{"SET SERVEROUTPUT ON SIZE 2147483647", true, INT_MAX, "SERVEROUTPUT ON\n"},
        // The switch stays changed when the size part fails.
        ServerOutputCase{"SET SERVEROUTPUT ON SIZE", true, 1000, "SET SERVEROUTPUT {ON | OFF } [SIZE n ]\n"},
        ServerOutputCase{"SET SERVEROUTPUT ON SIZE abc", true, 1000, "'ABC' is not a valid integer value\n"},
        ServerOutputCase{"SET SERVEROUTPUT ON SIZE 10K", true, 1000, "'10K' is not a valid integer value\n"},
        ServerOutputCase{"SET SERVEROUTPUT ON SIZE 2147483648", true, 1000,
                         "'2147483648' is not a valid integer value\n"},
        ServerOutputCase{"SET SERVEROUTPUT ON SIZE -99999999999999999999", true, 1000,
                         "'-99999999999999999999' is not a valid integer value\n"},
        // Any other fourth word is ignored.
        ServerOutputCase{"SET SERVEROUTPUT ON FORMAT WRAPPED", true, 1000, "SERVEROUTPUT ON\n"},
        ServerOutputCase{"SET SERVEROUTPUT ON size 20", true, 20, "SERVEROUTPUT ON\n"},
        ServerOutputCase{"SET SERVEROUTPUT YES SIZE 20", false, 1000,
                         "SERVEROUTPUT должен быть установлен в ON или OFF\n"}));

// --- CHARWIDTH ---------------------------------------------------------------------------------

struct CharWidthCase {
    const char* command;
    int width;
    const char* output;
};

class SetCharWidthTest : public EngineTest, public ::testing::WithParamInterface<CharWidthCase> {};

TEST_P(SetCharWidthTest, WidthAndMessage)
{
    const CharWidthCase& c = GetParam();
    script.Echo = false;
    EXPECT_EQ(run(c.command), c.output) << c.command;
    EXPECT_EQ(script.CharWidth, c.width) << c.command;
    ExpectLastLine(script, c.width == 1000 ? clRed : clNavy);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SetCharWidthTest,
    ::testing::Values(
        CharWidthCase{"SET CHARWIDTH 80", 80, "CHARWIDTH 80\n"},
        CharWidthCase{"SET CHARWIDTH +7", 7, "CHARWIDTH 7\n"},
        CharWidthCase{"SET CHARWIDTH 2147483647", INT_MAX, "CHARWIDTH 2147483647\n"},
        CharWidthCase{"SET CHARWIDTH $10", 16, "CHARWIDTH 16\n"},
        CharWidthCase{"SET CHARWIDTH 0", 1000, "Значение CHARWIDTH должно быть больше 0\n"},
        CharWidthCase{"SET CHARWIDTH -3", 1000, "Значение CHARWIDTH должно быть больше 0\n"},
        CharWidthCase{"SET CHARWIDTH -2147483648", 1000, "Значение CHARWIDTH должно быть больше 0\n"},
        CharWidthCase{"set charwidth abc", 1000, "ABC не является допустимым числом\n"},
        CharWidthCase{"SET CHARWIDTH 12.5", 1000, "12.5 не является допустимым числом\n"},
        CharWidthCase{"SET CHARWIDTH 2147483648", 1000, "2147483648 не является допустимым числом\n"},
        CharWidthCase{"SET CHARWIDTH 99999999999999999999", 1000,
                      "99999999999999999999 не является допустимым числом\n"},
        CharWidthCase{"SET CHARWIDTH", 1000, " не является допустимым числом\n"}));

// --- AUTOTRACE ---------------------------------------------------------------------------------

struct AutoTraceCase {
    TAutoTraceSet before;
    const char* command;
    TAutoTraceSet after;
    const char* output;
};

class SetAutoTraceTest : public EngineTest, public ::testing::WithParamInterface<AutoTraceCase> {};

TEST_P(SetAutoTraceTest, ResultingSet)
{
    const AutoTraceCase& c = GetParam();
    script.SetAutoTrace(c.before);
    script.Echo = false;
    EXPECT_EQ(run(c.command), c.output) << c.command;
    EXPECT_EQ(script.AutoTrace(), c.after) << c.command;
    // Statistics are read through a second session, open exactly while atStatistics is set.
    const bool statistics = (c.after & atStatistics) != 0;
    EXPECT_EQ(script.trace() != nullptr, statistics) << c.command;
    EXPECT_EQ(server->openSessions(), statistics ? 2 : 1) << c.command;
}

constexpr TAutoTraceSet kAll = atStatistics | atExplain | atSuppress | atAllCommand;

INSTANTIATE_TEST_SUITE_P(
    FromEmpty, SetAutoTraceTest,
    ::testing::Values(
        AutoTraceCase{0, "SET AUTOTRACE OFF", 0, ""},
        AutoTraceCase{0, "SET AUTOTRACE ON", atStatistics | atExplain, ""},
        AutoTraceCase{0, "set autot on", atStatistics | atExplain, ""},
        AutoTraceCase{0, "SET AUTOTRACE ON EXPLAIN", atExplain, ""},
        AutoTraceCase{0, "SET AUTOTRACE ON EXP", atExplain, ""},
        AutoTraceCase{0, "SET AUTOTRACE ON STATISTICS", atStatistics, ""},
        AutoTraceCase{0, "SET AUTOTRACE ON STAT", atStatistics, ""},
        AutoTraceCase{0, "SET AUTOTRACE ON STATISTICS ALL", atStatistics | atAllCommand, ""},
        AutoTraceCase{0, "SET AUTOTRACE ON EXP STAT ALL", atExplain | atStatistics | atAllCommand, ""},
        AutoTraceCase{0, "SET AUTOTRACE ON EXPLAIN STATISTICS", atExplain | atStatistics, ""},
        // ALL after EXPLAIN ends the value without adding anything.
        AutoTraceCase{0, "SET AUTOTRACE ON EXP ALL", atExplain, ""},
        AutoTraceCase{0, "SET AUTOTRACE TRACEONLY", atSuppress | atStatistics | atExplain, ""},
        AutoTraceCase{0, "SET AUTOTRACE TRACE", atSuppress | atStatistics | atExplain, ""},
        AutoTraceCase{0, "SET AUTOTRACE TRACE EXPLAIN", atSuppress | atExplain, ""},
        AutoTraceCase{0, "SET AUTOTRACE TRACEONLY STAT ALL", atSuppress | atStatistics | atAllCommand, ""},
        AutoTraceCase{0, "SET AUTOTRACE", 0, "AUTOTRACE должен быть установлен в ON или OFF\n"},
        AutoTraceCase{0, "SET AUTOTRACE YES", 0, "AUTOTRACE должен быть установлен в ON или OFF\n"},
        AutoTraceCase{0, "SET AUTOTRACE TRACEON", 0, "AUTOTRACE должен быть установлен в ON или OFF\n"},
        // The flags added before the failing word stay.
        AutoTraceCase{0, "SET AUTOTRACE ON STAT EXP", atStatistics, "Неизвестная опция \"EXP\" команды SET\n"},
        AutoTraceCase{0, "SET AUTOTRACE ON EXP FULL", atExplain, "Неизвестная опция \"FULL\" команды SET\n"},
        AutoTraceCase{0, "SET AUTOTRACE ON PLAN", 0, "Неизвестная опция \"PLAN\" команды SET\n"},
        AutoTraceCase{0, "SET AUTOTRACE TRACE PLAN", atSuppress, "Неизвестная опция \"PLAN\" команды SET\n"}));

INSTANTIATE_TEST_SUITE_P(
    FromOtherSets, SetAutoTraceTest,
    ::testing::Values(
        AutoTraceCase{kAll, "SET AUTOTRACE OFF", 0, ""},
        // ON adds to the flags in force; TRACE forms replace them.
        AutoTraceCase{atSuppress | atStatistics | atExplain, "SET AUTOTRACE ON", atSuppress | atStatistics | atExplain, ""},
        AutoTraceCase{atStatistics, "SET AUTOTRACE ON EXPLAIN", atStatistics | atExplain, ""},
        AutoTraceCase{atExplain | atAllCommand, "SET AUTOTRACE ON STAT", atExplain | atAllCommand | atStatistics, ""},
        AutoTraceCase{atStatistics | atAllCommand, "SET AUTOTRACE TRACE EXPLAIN", atSuppress | atExplain, ""},
        AutoTraceCase{kAll, "SET AUTOTRACE TRACE", atSuppress | atStatistics | atExplain, ""},
        // A bad mode word changes nothing.
        AutoTraceCase{atStatistics | atExplain, "SET AUTOTRACE MAYBE", atStatistics | atExplain,
                      "AUTOTRACE должен быть установлен в ON или OFF\n"}));

TEST_F(EngineTest, AutoTraceOnAfterTraceOnlyKeepsSuppress)
{
    script.Echo = false;
    EXPECT_EQ(run("SET AUTOTRACE TRACEONLY\nSET AUTOTRACE ON"), "");
    EXPECT_EQ(script.AutoTrace(), atSuppress | atStatistics | atExplain);
    EXPECT_EQ(run("SET AUTOTRACE OFF"), "");
    EXPECT_EQ(script.trace(), nullptr);
    EXPECT_EQ(server->openSessions(), 1);
}

TEST_F(EngineTest, AutoTraceSecondSessionLogonFailureIsReported)
{
    server->failNextLogon(oracle::OracleError::ora(1017, "invalid username/password; logon denied"));
    script.Echo = false;
    EXPECT_EQ(run("SET AUTOTRACE ON EXPLAIN\nSET AUTOTRACE ON STAT\nSET ECHO OFF"),
              "ORA-01017: invalid username/password; logon denied\nECHO OFF\n");
    EXPECT_EQ(script.Output.fragment(0).color, clRed);
    EXPECT_EQ(script.trace(), nullptr);
    EXPECT_EQ(server->openSessions(), 1);
}

// --- SHOW --------------------------------------------------------------------------------------

constexpr const char* kParametersSql =
    "  SELECT name \"Параметр\", DECODE(type, 1, 'boolean',\r\n"
    "         2, 'string', 3, 'integer', 4, 'file',\r\n"
    "        'unknown') \"Тип\", value \"Значение\"\r\n"
    "    FROM v$parameter\r\n"
    "   WHERE UPPER(name) LIKE :1\r\n"
    "ORDER BY 1";

constexpr const char* kSgaSql =
    "SELECT 'Total System Global Area' \"Название\", SUM(value) \"Значение\", 'байт' \"Ед.изм\"\r\n"
    "  FROM v$sga\r\n"
    " UNION ALL\r\n"
    "SELECT name \"Название\", value \"Значение\",'байт'\"Ед.изм\"\r\n"
    "  FROM v$sga";

struct ShowCase {
    const char* command;
    const char* sql;      // nullptr: nothing is sent
    const char* pattern;  // the value of :1, nullptr when none is bound
};

class ShowTest : public EngineTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(ShowTest, SendsTheListingQuery)
{
    const ShowCase& c = GetParam();
    server->onAny().returns({{"A", DataKind::String}}, {{"x"}});
    server->clearCalls();
    script.Echo = false;
    const std::string out = run(c.command);
    const std::vector<oracle::fake::Call> calls = server->calls("execute");
    if (!c.sql) {
        EXPECT_TRUE(calls.empty()) << c.command;
        EXPECT_EQ(out, "") << c.command;
        return;
    }
    ASSERT_EQ(calls.size(), 1u) << c.command;
    EXPECT_EQ(calls[0].sql, c.sql) << c.command;
    if (c.pattern) {
        ASSERT_EQ(calls[0].binds.size(), 1u) << c.command;
        EXPECT_EQ(calls[0].binds[0].name, "1");
        EXPECT_EQ(calls[0].binds[0].type, oracle::otString);
        EXPECT_EQ(calls[0].binds[0].value, oracle::Value::text(c.pattern)) << c.command;
    } else {
        EXPECT_TRUE(calls[0].binds.empty()) << c.command;
    }
    EXPECT_EQ(script.ColumnWidthCap, 4000);
    // A listing closes the result set behind it.
    EXPECT_FALSE(script.ResultSet().active());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShowTest,
    ::testing::Values(
        ShowCase{"SHOW ERRORS", "SELECT * FROM all_errors", nullptr},
        ShowCase{"show err", "SELECT * FROM all_errors", nullptr},
        ShowCase{"SHO ERRORS;", "SELECT * FROM all_errors", nullptr},
        ShowCase{"SHOW PARAMETERS", kParametersSql, "%%"},
        ShowCase{"show parameters sort", kParametersSql, "%SORT%"},
        ShowCase{"SHOW PARAMETERS db_block size", kParametersSql, "%DB_BLOCK%"},
        ShowCase{"SHOW SGA", kSgaSql, nullptr}));

constexpr const char* kUnitErrorsSql =
    "SELECT line,position,text FROM all_errors WHERE owner\r\n"
    "       LIKE NVL(:1,'%') AND name = :2 AND type = :3 ORDER BY sequence";

struct UnitErrorsCase {
    const char* command;
    const char* owner;  // nullptr: bound as null
    const char* name;
    const char* type;
};

TEST_F(EngineTest, ShowErrorsOfOneUnitAsksForThatUnitsErrors)
{
    const UnitErrorsCase cases[] = {
        {"SHOW ERRORS PROCEDURE P1", nullptr, "P1", "PROCEDURE"},
        {"show err package body app.pkg", "APP", "PKG", "PACKAGE BODY"},
        {"SHOW ERRORS TYPE BODY T", nullptr, "T", "TYPE BODY"},
        {"SHOW ERRORS JAVA SOURCE J;", nullptr, "J", "JAVA SOURCE"},
        {"SHOW ERRORS TRIGGER scott.trg", "SCOTT", "TRG", "TRIGGER"},
    };
    server->on(kUnitErrorsSql).returns({{"LINE", DataKind::Number}, {"POSITION", DataKind::Number}, {"TEXT", DataKind::String}},
                                       {{"3", "7", "PLS-00201: identifier 'X' must be declared"}});
    script.Echo = false;
    for (const UnitErrorsCase& c : cases) {
        server->clearCalls();
        const std::string out = run(c.command);
        EXPECT_NE(out.find("PLS-00201"), std::string::npos) << c.command;
        const std::vector<oracle::fake::Call> calls = server->calls("execute");
        ASSERT_EQ(calls.size(), 1u) << c.command;
        ASSERT_EQ(calls[0].binds.size(), 3u) << c.command;
        EXPECT_EQ(calls[0].binds[0].value, c.owner ? oracle::Value::text(c.owner) : oracle::Value::null()) << c.command;
        EXPECT_EQ(calls[0].binds[1].value, oracle::Value::text(c.name)) << c.command;
        EXPECT_EQ(calls[0].binds[2].value, oracle::Value::text(c.type)) << c.command;
    }
}

TEST_F(EngineTest, ShowErrorsOfAUnitWithoutErrorsSaysSo)
{
    server->on(kUnitErrorsSql).returns({{"LINE", DataKind::Number}, {"POSITION", DataKind::Number}, {"TEXT", DataKind::String}}, {});
    script.Echo = false;
    EXPECT_NE(run("SHOW ERRORS FUNCTION F").find("Ошибок нет.\n"), std::string::npos);
}

TEST_F(EngineTest, ShowErrorsWithAnIncompleteUnitNameExplainsTheForm)
{
    for (const char* command : {"SHOW ERR VIEW", "SHOW ERRORS BOGUS X", "SHOW ERRORS PACKAGE BODY", "SHOW ERRORS VIEW A B"}) {
        server->clearCalls();
        script.Echo = false;
        EXPECT_EQ(run(command).rfind("Использование: SHOW ERRORS", 0), 0u) << command;
        EXPECT_TRUE(server->calls("execute").empty()) << command;
    }
}

TEST_F(EngineTest, ShowSgaPrintsTheListingInNavy)
{
    server->on(kSgaSql).returns({{"Название", DataKind::String}, {"Значение", DataKind::Number}, {"Ед.изм", DataKind::String}},
                                {{"Total System Global Area", "1000", "байт"}, {"Fixed Size", "600", "байт"}});
    script.CharWidth = 5;  // listings have their own cap; SET CHARWIDTH does not cut them
    EXPECT_EQ(run("SHOW SGA"),
              "SQL> SHOW SGA\n"
              "\n"
              "Название                 Значение Ед.изм\n"
              "------------------------ -------- ------\n"
              "Total System Global Area 1000     байт  \n"
              "Fixed Size               600      байт  \n"
              "\n");
    for (size_t i = 2; i < script.Output.size(); ++i) {
        const OutputFragment f = script.Output.fragment(i);
        if (f.size == 10) {
            EXPECT_EQ(f.color, clNavy) << f.text;
        }
    }
}

TEST_F(EngineTest, ShowParametersWithoutPrivilegeWritesOnlyASpacer)
{
    server->on(kParametersSql).fails(942, "ORA-00942: table or view does not exist");
    script.Echo = false;
    EXPECT_EQ(run("SHOW PARAMETERS\nSET ECHO OFF"), "\nECHO OFF\n");
}

}  // namespace
}  // namespace tvx

namespace tvx {
namespace {

using testing::EngineTest;

struct OptionCase {
    const char* set;
    const char* show;
    const char* line;
};

class SqlplusOptionTest : public EngineTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(SqlplusOptionTest, SetThenShowGivesTheValue)
{
    script.Echo = false;
    const std::string out = run(std::string(GetParam().set) + "\n" + GetParam().show);
    const std::string expected = std::string(GetParam().line) + "\n";
    ASSERT_GE(out.size(), expected.size()) << out;
    EXPECT_EQ(out.substr(out.size() - expected.size()), expected) << GetParam().set << "\n" << out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SqlplusOptionTest,
    ::testing::Values(OptionCase{"SET PAGES 0", "SHOW PAGESIZE", "PAGESIZE 0"},
                      OptionCase{"set linesize 200", "show lin", "LINESIZE 200"},
                      OptionCase{"SET DEFINE OFF", "SHOW DEFINE", "DEFINE OFF"},
                      OptionCase{"SET DEF ^", "SHOW DEF", "DEFINE \"^\""},
                      OptionCase{"SET COLSEP '|'", "SHOW COLSEP", "COLSEP \"|\""},
                      OptionCase{"SET NULL (null)", "SHOW NULL", "NULL \"(null)\""},
                      OptionCase{"SET SERVEROUTPUT ON SIZE UNLIMITED FORMAT WRAPPED", "SHOW SERVEROUT",
                                 "SERVEROUTPUT ON SIZE UNLIMITED FORMAT WRAPPED"},
                      OptionCase{"SET SERVEROUTPUT ON SIZE 5000", "SHOW SERVEROUTPUT", "SERVEROUTPUT ON SIZE 5000 FORMAT WORD_WRAPPED"},
                      OptionCase{"SET MARKUP CSV ON DELIMITER | QUOTE OFF", "SHOW MARKUP", "MARKUP CSV ON DELIMITER | QUOTE OFF"},
                      OptionCase{"SET TRIMS ON", "SHOW TRIMSPOOL", "TRIMSPOOL ON"},
                      OptionCase{"SET TERM OFF", "SET TERM ON\nSHOW TERMOUT", "TERMOUT ON"},
                      OptionCase{"SET FEED 6", "SHOW FEEDBACK", "FEEDBACK 6"},
                      OptionCase{"SET LONG 20", "SHOW LONG", "LONG 20"},
                      OptionCase{"SET NUMF 999.99", "SHOW NUMFORMAT", "NUMFORMAT \"999.99\""},
                      OptionCase{"SET VER ON", "SHOW VERIFY", "VERIFY ON"},
                      OptionCase{"SET ECHO ON", "SHOW ECHO", "ECHO ON"},
                      OptionCase{"SET AUTOTRACE OFF", "SHOW AUTOT", "AUTOTRACE OFF"}));

TEST_F(EngineTest, SqlplusOptionUsageErrors)
{
    script.Echo = false;
    EXPECT_EQ(run("SET PAGESIZE x"), "X не является допустимым числом\n");
    EXPECT_EQ(run("SET PAGESIZE -1"), "Значение PAGESIZE должно быть не меньше 0\n");
    EXPECT_EQ(run("SET VERIFY maybe"), "VERIFY должен быть установлен в ON или OFF\n");
    EXPECT_EQ(run("SET DEFINE ab"), "DEFINE должен быть установлен в ON, OFF или один символ, не буква и не цифра\n");
    EXPECT_EQ(script.PageSize, 14);
    EXPECT_TRUE(script.DefineOn);
}

}  // namespace
}  // namespace tvx
