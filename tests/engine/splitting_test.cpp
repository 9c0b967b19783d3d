// Scripts written for other tools that cut Oracle scripts (migration tools, the dictionary's DDL
// generator, data loads with q-quoted text, SQL*Plus scripts): each must be cut where its author
// meant. Each case lists, per command, its kind and the first line it starts on.
#include <gtest/gtest.h>

#include "engine/oracle_script.h"
#include "text/vx_str_utils.h"

namespace tvx {
namespace {

struct Cut {
    int kind;
    const char* firstLine;
};

struct ScriptCase {
    const char* name;
    const char* script;
    std::vector<Cut> commands;
};

class ScriptStyles : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptStyles, EachCommandStartsWhereItsAuthorMeant)
{
    const ScriptCase& c = GetParam();
    TVxOracleScript s;
    s.Lines.setText(c.script);
    s.Parse();
    ASSERT_EQ(s.Commands.Count(), static_cast<int>(c.commands.size())) << c.name;
    for (size_t k = 0; k < c.commands.size(); ++k) {
        const TVxOracleCommand& command = s.Commands[static_cast<int>(k)];
        EXPECT_EQ(command.Kind, c.commands[k].kind) << c.name << " #" << k;
        EXPECT_EQ(Trim(s.Lines[command.Line]), c.commands[k].firstLine) << c.name << " #" << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptStyles,
    ::testing::Values(
        ScriptCase{"migration_units",
                   "-- V1__api.sql\n"
                   "CREATE OR REPLACE\n"
                   "-- the public face\n"
                   "\n"
                   "PACKAGE api AS\n"
                   "  PROCEDURE run;\n"
                   "END api;\n"
                   "/\n"
                   "create or replace /* body */\n"
                   "package body api as\n"
                   "  procedure run is begin null; end;\n"
                   "end api;\n"
                   "/\n"
                   "CREATE OR REPLACE FUNCTION f RETURN NUMBER IS\n"
                   "BEGIN\n"
                   "  RETURN 1;\n"
                   "END;\n"
                   "/\n",
                   {{1003, "CREATE OR REPLACE"}, {1003, "create or replace /* body */"},
                    {1001, "CREATE OR REPLACE FUNCTION f RETURN NUMBER IS"}}},
        ScriptCase{"dictionary_ddl",
                   "  CREATE OR REPLACE EDITIONABLE PROCEDURE \"HR\".\"ADD_JOB\"\n"
                   "  (p_id NUMBER)\n"
                   "IS\n"
                   "BEGIN\n"
                   "  INSERT INTO jobs VALUES (p_id);\n"
                   "END add_job;\n"
                   "\n"
                   "/\n"
                   "  CREATE OR REPLACE NONEDITIONABLE TRIGGER \"HR\".\"SECURE\"\n"
                   "  BEFORE INSERT ON employees\n"
                   "BEGIN\n"
                   "  NULL;\n"
                   "END;\n"
                   "/\n"
                   "ALTER TRIGGER \"HR\".\"SECURE\" DISABLE;\n"
                   "  CREATE OR REPLACE EDITIONABLE TYPE BODY \"HR\".\"T\" AS\n"
                   "  MEMBER FUNCTION f RETURN NUMBER IS BEGIN RETURN 1; END;\n"
                   "END;\n"
                   "/\n"
                   "create or replace and compile java source named \"Hello\" as\n"
                   "public class Hello { static String hi() { return \"a; /* b\"; } }\n"
                   "/\n"
                   "CREATE NOFORCE JAVA CLASS USING BFILE (dir, 'A.class');\n"
                   "/\n",
                   {{1004, "CREATE OR REPLACE EDITIONABLE PROCEDURE \"HR\".\"ADD_JOB\""},
                    {1005, "CREATE OR REPLACE NONEDITIONABLE TRIGGER \"HR\".\"SECURE\""},
                    {2101, "ALTER TRIGGER \"HR\".\"SECURE\" DISABLE;"},
                    {1006, "CREATE OR REPLACE EDITIONABLE TYPE BODY \"HR\".\"T\" AS"},
                    {1007, "create or replace and compile java source named \"Hello\" as"},
                    {1007, "CREATE NOFORCE JAVA CLASS USING BFILE (dir, 'A.class');"}}},
        ScriptCase{"quoted_data",
                   "insert into notes values (1, q'[it's -- no comment; ]');\n"
                   "insert into notes values (2, q'{a /* b}');\n"
                   "insert into notes values (3, Q'!x'y!');\n"
                   "insert into notes values (4, nq'<two\n"
                   "/\n"
                   "lines;\n"
                   ">');\n"
                   "insert into notes values (5, q'(a) b)');\n"
                   "select 1 \"a--b\", 2 \"c/*d\", 3 \"e;f\" from dual;\n"
                   "select 'it''s', 'x' from dual;\n"
                   "select seq'x' from dual;\n",
                   {{2002, "insert into notes values (1, q'[it's -- no comment; ]');"},
                    {2002, "insert into notes values (2, q'{a /* b}');"},
                    {2002, "insert into notes values (3, Q'!x'y!');"},
                    {2002, "insert into notes values (4, nq'<two"},
                    {2002, "insert into notes values (5, q'(a) b)');"},
                    {2001, "select 1 \"a--b\", 2 \"c/*d\", 3 \"e;f\" from dual;"},
                    {2001, "select 'it''s', 'x' from dual;"},
                    {2001, "select seq'x' from dual;"}}},
        ScriptCase{"with_plsql",
                   "WITH\n"
                   "  FUNCTION twice(n NUMBER) RETURN NUMBER IS\n"
                   "  BEGIN\n"
                   "    RETURN n * 2;\n"
                   "  END;\n"
                   "SELECT twice(21) FROM dual;\n"
                   "/\n"
                   "with procedure p is begin null; end;\n"
                   "select 1 from dual\n"
                   "/\n"
                   "with q as (select 1 a from dual) select a from q;\n",
                   {{2001, "WITH"}, {2001, "with procedure p is begin null; end;"},
                    {2001, "with q as (select 1 a from dual) select a from q;"}}},
        ScriptCase{"sqlplus_lines",
                   "PROMPT ready-\n"
                   "to-\n"
                   "run\n"
                   "REM a remark -\n"
                   "  continued\n"
                   ";\n"
                   "Link to doc: https://docs.oracle.com/x\n"
                   "select 2 from dual;\n"
                   "BREAK ON deptno SKIP 1\n"
                   "select 3 from dual;\n"
                   "host ls -l\n"
                   "!ls\n"
                   "clear columns\n"
                   "begin\n"
                   "  null;\n"
                   "end;\n"
                   "/\n"
                   ";\n"
                   "<<outer>> begin null; end;\n"
                   "/\n",
                   {{12, "PROMPT ready-"}, {17, "REM a remark -"},
                    {25, "Link to doc: https://docs.oracle.com/x"}, {2001, "select 2 from dual;"},
                    {26, "BREAK ON deptno SKIP 1"}, {2001, "select 3 from dual;"}, {23, "host ls -l"},
                    {23, "!ls"}, {24, "clear columns"}, {1000, "begin"}, {1000, "<<outer>> begin null; end;"}}}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

TEST(ScriptStyles, TextsOfCutCommands)
{
    TVxOracleScript s;
    s.Lines.setText("PROMPT ready-\nto -\nrun\n"
                    "insert into t values (q'[a;\n/\nb]');\n"
                    "WITH FUNCTION f RETURN NUMBER IS BEGIN RETURN 1; END;\nSELECT f FROM dual;\n/\n");
    s.Parse();
    ASSERT_EQ(s.Commands.Count(), 3);
    EXPECT_EQ(s.Commands[0].TypedText(), "PROMPT ready to run");
    EXPECT_EQ(s.Commands[1].Text(), "insert into t values (q'[a;\r\n/\r\nb]')");
    // The query is sent without its final ";", its declarations with theirs.
    EXPECT_EQ(s.Commands[2].Text(), "WITH FUNCTION f RETURN NUMBER IS BEGIN RETURN 1; END;\r\nSELECT f FROM dual");
    EXPECT_EQ(s.Commands[2].NormalizedText(), "WITH FUNCTION F RETURN NUMBER IS BEGIN RETURN 1; END; SELECT F FROM DUAL");
}

TEST(ScriptStyles, UnitHeaderWordsFoundAcrossBlankAndCommentLines)
{
    TVxOracleScript s;
    s.Lines.setText("create or replace\n\n-- note\n/* more */\nprocedure p is\nbegin\n  null;\nend;\n/\n");
    s.Parse();
    ASSERT_EQ(s.Commands.Count(), 1);
    EXPECT_EQ(s.Commands[0].Kind, 1004);
    EXPECT_EQ(s.Commands[0].ObjectName, "P");
    EXPECT_EQ(s.Commands[0].NormalizedText(), "CREATE OR REPLACE PROCEDURE P IS BEGIN NULL; END");
}

// A "." line, or a blank line after SET SQLBLANKLINES OFF, leaves a statement in the buffer
// (cut, not run); a "/" right after runs it.
TEST(Buffer, DotAndBlankLinesEndStatementsWithoutRunningThem)
{
    TVxOracleScript s;
    s.Lines.setText("select 1 from dual\n.\nselect 2 from dual\n.\n/\nbegin\n  null;\n.\n"
                    "set sqlbl off\nselect 3\n\nfrom dual;\nset sqlblanklines on\nselect 4\n\nfrom dual;\n");
    s.Parse();
    const std::vector<std::pair<std::string, bool>> expected{
        {"select 1 from dual", true}, {"select 2 from dual", false}, {"begin\r\n  null;\r\n", true},
        {"SET SQLBL OFF", false},           {"select 3", true},                {"FROM DUAL", false},
        {"SET SQLBLANKLINES ON", false},    {"select 4\r\n\r\nfrom dual", false}};
    ASSERT_EQ(s.Commands.Count(), static_cast<int>(expected.size()));
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(s.Commands[static_cast<int>(k)].Text(), expected[k].first) << k;
        EXPECT_EQ(s.Commands[static_cast<int>(k)].Buffered, expected[k].second) << k;
    }
}

}  // namespace
}  // namespace tvx
