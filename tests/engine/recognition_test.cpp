// Cutting script text into commands and recognising what each is.
#include <gtest/gtest.h>

#include "engine/oracle_script.h"

namespace tvx {
namespace {

struct ParseCase {
    const char* script;
    int kind;
    const char* text;
    const char* objectName;
};

std::vector<const TVxOracleCommand*> parse(TVxOracleScript& s, const std::string& text)
{
    s.Lines.setText(text);
    s.Parse();
    std::vector<const TVxOracleCommand*> out;
    for (int i = 0; i < s.Commands.Count(); ++i) out.push_back(&s.Commands[i]);
    return out;
}

class SingleCommand : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SingleCommand, KindTextAndObjectName)
{
    const ParseCase& c = GetParam();
    TVxOracleScript s;
    auto commands = parse(s, c.script);
    ASSERT_EQ(commands.size(), 1u) << c.script;
    EXPECT_EQ(commands[0]->Kind, c.kind) << c.script;
    EXPECT_EQ(commands[0]->Text(), c.text) << c.script;
    EXPECT_EQ(commands[0]->ObjectName, c.objectName) << c.script;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SingleCommand,
    ::testing::Values(
        ParseCase{"set constraints all deferred;", 2000, "set constraints all deferred", ""},
        ParseCase{"set echo off", 1, "SET ECHO OFF", ""},
        // A tab separates words like a blank; " -" at the end goes on to the next line.
        ParseCase{"connect\tscott/tiger@db", 4, "CONNECT SCOTT/TIGER@DB", ""},
        ParseCase{"set\t echo\toff", 1, "SET ECHO OFF", ""},
        ParseCase{"prompt one -\n  two -\nthree", 12, "PROMPT ONE TWO THREE", ""},
        ParseCase{"SET", 2000, "SET", ""},
        ParseCase{"SET TRANSACTION READ ONLY;", 2000, "SET TRANSACTION READ ONLY", ""},
        ParseCase{"show errors;", 2, "SHOW ERRORS", ""},
        ParseCase{"exec p", 6, "EXEC P", ""},
        ParseCase{"EXECUTE p;", 6, "EXECUTE P", ""},
        // A first word that starts no statement and no command is an unknown command.
        ParseCase{"execu p", 25, "EXECU P", ""},
        ParseCase{"descr emp", 25, "DESCR EMP", ""},
        ParseCase{"desc   scott.emp  -- columns", 3, "DESC SCOTT.EMP", ""},
        ParseCase{"@script", 5, "@SCRIPT", ""},
        ParseCase{"@@part.sql", 5, "@@PART.SQL", ""},
        // Console commands of install scripts, numbered after the first seventeen.
        ParseCase{"start part one", 18, "START PART ONE", ""},
        ParseCase{"sta part", 18, "STA PART", ""},
        ParseCase{"exit sql.sqlcode", 19, "EXIT SQL.SQLCODE", ""},
        ParseCase{"quit;", 19, "QUIT", ""},
        ParseCase{"WHENEVER SQLERROR EXIT -\n  SQL.SQLCODE", 20, "WHENEVER SQLERROR EXIT SQL.SQLCODE", ""},
        ParseCase{"accept pass prompt 'Password: ' hide", 21, "ACCEPT PASS PROMPT 'PASSWORD: ' HIDE", ""},
        ParseCase{"col name new_value v noprint", 22, "COL NAME NEW_VALUE V NOPRINT", ""},
        ParseCase{"rem anything; at all", 17, "REM ANYTHING; AT ALL", ""},
        ParseCase{"CREATE OR REPLACE PACKAGE BODY pkg AS\nEND;", 1003, "CREATE OR REPLACE PACKAGE BODY pkg AS\r\nEND;\r\n", "PKG"},
        ParseCase{"create procedure scott.p(a number) is\nbegin null; end;", 1004,
                  "create procedure scott.p(a number) is\r\nbegin null; end;\r\n", "SCOTT.P"},
        ParseCase{"create or replace trigger trg before insert on t\nbegin null; end;", 1005,
                  "create or replace trigger trg before insert on t\r\nbegin null; end;\r\n", "TRG"},
        ParseCase{"CREATE TABLE t (a NUMBER);", 2202, "CREATE TABLE t (a NUMBER)", "T"},
        ParseCase{"create table t as select * from u;", 2202, "create table t as select * from u", ""},
        ParseCase{"CREATE MATERIALIZED VIEW LOG ON emp;", 2204, "CREATE MATERIALIZED VIEW LOG ON emp", "EMP"},
        ParseCase{"CREATE MATERIALIZED VIEW mv AS SELECT 1 FROM dual;", 2205,
                  "CREATE MATERIALIZED VIEW mv AS SELECT 1 FROM dual", "MV"},
        ParseCase{"DROP FUNCTION f;", 2301, "DROP FUNCTION f", "F"},
        ParseCase{"DROP FUNCTION f", 2301, "DROP FUNCTION f", "F"},
        ParseCase{"DROP PACKAGE BODY p;", 2301, "DROP PACKAGE BODY p", "P"},
        ParseCase{"DROP TABLE t CASCADE CONSTRAINTS;", 2302, "DROP TABLE t CASCADE CONSTRAINTS", "T"},
        ParseCase{"delete from t;", 2004, "delete from t", ""},
        ParseCase{"update t set a = 1;", 2003, "update t set a = 1", ""},
        // A query that begins with WITH or a parenthesis is a query.
        ParseCase{"WITH q AS (SELECT 1 FROM dual) SELECT * FROM q;", 2001,
                  "WITH q AS (SELECT 1 FROM dual) SELECT * FROM q", ""},
        ParseCase{"(select 1 from dual) union (select 2 from dual);", 2001,
                  "(select 1 from dual) union (select 2 from dual)", ""},
        ParseCase{"ALTER TABLE t RENAME TO u;", 2102, "ALTER TABLE t RENAME TO u", ""},
        ParseCase{"alter table scott.t add (b number);", 2102, "alter table scott.t add (b number)", "SCOTT.T"},
        ParseCase{"CREATE SEQUENCE s;", 2203, "CREATE SEQUENCE s", ""},
        ParseCase{"CREATE SEQUENCE s START WITH 1;", 2203, "CREATE SEQUENCE s START WITH 1", "S"},
        ParseCase{"select 1 from dual; -- done", 2001, "select 1 from dual -- done", ""},
        ParseCase{"select /*+ full(t) */ * from t;", 2001, "select /*+ full(t) */ * from t", ""}));

TEST(Parse, CuttingRules)
{
    TVxOracleScript s;
    // A query without a semicolon on the last line is a command; one followed by another
    // statement on the next line is joined with it.
    auto c = parse(s, "select 1 from dual\nselect 2 from dual;\nselect 3 from dual");
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0]->Text(), "select 1 from dual\r\nselect 2 from dual");
    EXPECT_EQ(c[1]->Text(), "select 3 from dual");

    // ";" then "/" is one command; a "/" with nothing pending makes none.
    c = parse(s, "select 1 from dual;\n/\n/");
    ASSERT_EQ(c.size(), 1u);

    // A block without "/" runs to the end of the script, swallowing the query after it.
    c = parse(s, "BEGIN\n  NULL;\nEND;\nselect 1 from dual;");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0]->Kind, 1000);

    // A block ends at "/"; the "/" line is not part of the source.
    c = parse(s, "begin\n null;\nend;\n/\nselect 1 from dual;");
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0]->SourceText(), "begin\r\n null;\r\nend;\r\n");
    EXPECT_EQ(c[1]->Kind, 2001);

    // A header split over lines is recognised on the line that completes it.
    c = parse(s, "CREATE OR REPLACE\nPROCEDURE p IS\nBEGIN NULL; END;\n/");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0]->Kind, 1004);
    EXPECT_EQ(c[0]->ObjectName, "P");

    // EDITIONABLE between REPLACE and the type word still makes a unit, ended by "/".
    c = parse(s, "CREATE OR REPLACE EDITIONABLE PROCEDURE p IS\nBEGIN\n  NULL;\nEND;\n/");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0]->Kind, 1004);
    EXPECT_EQ(c[0]->ObjectName, "P");

    // Two statements on one line form one command; a console command needs no terminator.
    c = parse(s, "select 1 from dual; select 2 from dual;\nset echo on\nprompt hi");
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[1]->Kind, 1);
    EXPECT_EQ(c[2]->Kind, 12);

    // Empty and comment-only scripts give nothing.
    EXPECT_TRUE(parse(s, "").empty());
    EXPECT_TRUE(parse(s, "\n  \n-- x\n/* y */\n").empty());
}

TEST(Parse, SourceLinesCommentsAndCaption)
{
    TVxOracleScript s;
    auto c = parse(s, "-- the count\n\nselect count(*)\n  from emp;");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0]->Line, 2);
    EXPECT_EQ(c[0]->SourceText(), "-- the count\r\n\r\nselect count(*)\r\n  from emp;\r\n");
    EXPECT_EQ(c[0]->NormalizedText(), "SELECT COUNT(*) FROM EMP");

    // A block comment over several lines hides them from recognition, not from the source.
    c = parse(s, "/* set echo on\nprompt x\n*/ select 1\nfrom dual;");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0]->Kind, 2001);
    EXPECT_EQ(c[0]->Line, 2);

    // A comment left open by one command still hides the start of the next.
    c = parse(s, "select 1 from dual; /* open\nprompt hidden */ select 2 from dual;");
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[1]->NormalizedText(), "SELECT 2 FROM DUAL");

    std::string seventy = "select '" + std::string(58, 'x') + "' from dual";
    c = parse(s, seventy);
    EXPECT_EQ(c[0]->Caption(), "SELECT '" + std::string(50, 'X') + "...");
    std::string exactly58 = "select " + std::string(51, 'a');
    ASSERT_EQ(exactly58.size(), 58u);
    c = parse(s, exactly58);
    EXPECT_EQ(c[0]->Caption(), "SELECT " + std::string(51, 'A') + "...");
    c = parse(s, "select 1 from dual");
    EXPECT_EQ(c[0]->Caption(), "SELECT 1 FROM DUAL");
}

TEST(Parse, CyrillicKeepsItsCaseAndCountsCharacters)
{
    TVxOracleScript s;
    auto c = parse(s, "prompt Привет мир");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0]->Text(), "PROMPT Привет мир");

    std::string zh;
    for (int i = 0; i < 60; ++i) zh += "Ж";
    c = parse(s, "select '" + zh + "' from dual");
    std::string expected = "SELECT '";
    for (int i = 0; i < 50; ++i) expected += "Ж";
    EXPECT_EQ(c[0]->Caption(), expected + "...");
}

}  // namespace
}  // namespace tvx
