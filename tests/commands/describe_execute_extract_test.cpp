// DESCRIBE, EXECUTE and EXTRACT on the scripted server: the exact dictionary queries and the
// values bound into them, the block EXECUTE builds, and EXTRACT's output to the document and
// to a file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "commands/console_commands.h"
#include "engine/completion_messages.h"
#include "text/vx_str_utils.h"
#include "engine_fixture.h"
#include "test_files.h"

namespace tvx {
namespace {

using testing::ReadFile;
using testing::TempDir;

using oracle::DataKind;
using oracle::Value;
using oracle::fake::FakeRow;
using testing::EngineTest;

const char* const kDescribeSql =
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

const char* const kExtractSql =
    "SELECT   line, text, owner, type    FROM dba_source   WHERE type LIKE NVL (:1, '%') AND         "
    "owner LIKE NVL (:2, '%') AND name = :3 ORDER BY 1";

class DictionaryTest : public EngineTest {
protected:
    // The values bound into the last statement, in order; "<null>" for a null.
    std::vector<std::string> lastBinds()
    {
        std::vector<std::string> values;
        const auto executes = server->calls("execute");
        for (const auto& b : executes.back().binds) {
            EXPECT_EQ(b.type, oracle::otString) << b.name;
            values.push_back(b.name + "=" + (b.value.isNull() ? "<null>" : b.value.asText()));
        }
        return values;
    }
};

using Binds = std::vector<std::string>;

// --- DESCRIBE -------------------------------------------------------------------------------

TEST_F(DictionaryTest, DescribeListsTheColumnsThroughTheDictionaryQuery)
{
    server->on(kDescribeSql)
        .returns({{"Столбец", DataKind::String}, {"NULL?", DataKind::String}, {"Тип", DataKind::String},
                  {"Коментарий", DataKind::String}},
                 {{"EMPNO", "NOT NULL", "NUMBER(22)", std::nullopt}, {"ENAME", std::nullopt, "VARCHAR2(10)", "Имя"}});
    EXPECT_EQ(command("desc scott.emp"),
              "\n"
              "Столбец NULL?    Тип          Коментарий\n"
              "------- -------- ------------ ----------\n"
              "EMPNO   NOT NULL NUMBER(22)             \n"
              "ENAME            VARCHAR2(10) Имя       \n"
              "\n");
    EXPECT_EQ(server->executedSql(), std::vector<std::string>{kDescribeSql});
    EXPECT_EQ(lastBinds(), (Binds{"1=SCOTT", "2=EMP"}));
    EXPECT_EQ(script.Commands[0].ObjectName, "SCOTT.EMP");
}

struct DescribeCase {
    const char* command;
    Binds binds;
    const char* objectName;
};

class DescribeBindTest : public DictionaryTest, public ::testing::WithParamInterface<DescribeCase> {};

TEST_P(DescribeBindTest, BindsOwnerAndNameWithEmptyPartsAsNull)
{
    server->on(kDescribeSql).returns({{"Столбец", DataKind::String}});
    run(GetParam().command);
    EXPECT_EQ(lastBinds(), GetParam().binds);
    EXPECT_EQ(script.Commands[0].ObjectName, GetParam().objectName);
}

INSTANTIATE_TEST_SUITE_P(Names, DescribeBindTest,
                         ::testing::Values(DescribeCase{"desc emp", {"1=<null>", "2=EMP"}, "EMP"},
                                           DescribeCase{"DESCRIBE Scott.Emp%", {"1=SCOTT", "2=EMP%"}, "SCOTT.EMP%"},
                                           DescribeCase{"desc", {"1=<null>", "2=<null>"}, ""}));

TEST_F(DictionaryTest, DescribeFailureWritesOnlyASpacer)
{
    server->on(kDescribeSql).fails(942, "table or view does not exist");
    EXPECT_EQ(command("desc emp"), "\n");
}

// --- EXECUTE --------------------------------------------------------------------------------

TEST_F(DictionaryTest, ExecuteWrapsTheCallIntoABlock)
{
    const std::string block = "BEGIN \r\nDBMS_OUTPUT.PUT_LINE('HI');\r\nEND;";
    server->on(block).completes(47).dbmsOutput({"HI"});
    script.ServerOutput = true;
    EXPECT_EQ(command("exec dbms_output.put_line('Hi')"), "\nHI\n\n" + CompletionMessage(47, 0) + "\n\n");
    EXPECT_EQ(server->executedSql(), std::vector<std::string>{block});
    EXPECT_EQ(script.Commands[0].Text(), block);
}

TEST_F(DictionaryTest, BareExecuteSendsAnEmptyStatement)
{
    server->onAny().fails(900, "invalid SQL statement");
    std::string out = run("execute");
    EXPECT_EQ(server->executedSql(), std::vector<std::string>{"BEGIN \r\n;\r\nEND;"});
    EXPECT_NE(out.find("ORA-00900: invalid SQL statement"), std::string::npos) << out;
    EXPECT_EQ(script.Commands[0].Status, csFailed);
}

TEST_F(DictionaryTest, ExecuteBindsAndReadsBackVariables)
{
    server->on("BEGIN \r\n:N := 5;\r\nEND;").completes(47).out("N", Value::integer(5));
    run("variable n number\nexec :n := 5");
    EXPECT_EQ(server->calls("execute").back().binds.size(), 1u);
    EXPECT_EQ(script.FindVariable("N")->Value, Value::integer(5));
}

// --- EXTRACT --------------------------------------------------------------------------------

const std::vector<oracle::fake::FakeColumn> kSourceColumns = {
    {"LINE", DataKind::Number}, {"TEXT", DataKind::String}, {"OWNER", DataKind::String}, {"TYPE", DataKind::String}};

// A package and its body, their lines interleaved by line number as the query orders them.
const std::vector<FakeRow> kPackageRows = {
    {"1", "package pkg is\n", "SCOTT", "PACKAGE"},
    {"1", "package body pkg is\n", "SCOTT", "PACKAGE BODY"},
    {"2", "  procedure p;  \n", "SCOTT", "PACKAGE"},
    {"2", "  procedure p is begin null; end;\r\n", "SCOTT", "PACKAGE BODY"},
    {"3", "end;\n", "SCOTT", "PACKAGE"},
    {"3", "end pkg;", "SCOTT", "PACKAGE BODY"},
};

TEST_F(DictionaryTest, ExtractWritesEachUnitWithItsHeaderToTheOutput)
{
    server->on(kExtractSql).returns(kSourceColumns, kPackageRows);
    EXPECT_EQ(command("extract ddl scott.pkg"),
              "\n"
              "CREATE OR REPLACE PACKAGE SCOTT.pkg is\n"
              "\n"
              "CREATE OR REPLACE PACKAGE BODY SCOTT.pkg is\n"
              "  procedure p;\n"
              "  procedure p is begin null; end;\n"
              "end;\n"
              "end pkg;\n"
              "\n"
              "Вывод завершен\n"
              "\n");
    EXPECT_EQ(server->executedSql(), std::vector<std::string>{kExtractSql});
    EXPECT_EQ(lastBinds(), (Binds{"1=<null>", "2=SCOTT", "3=PKG"}));

    // Source lines keep the default colour; the closing line is navy.
    const OutputFragment header = script.Output.fragment(3);
    EXPECT_EQ(header.text, "CREATE OR REPLACE PACKAGE SCOTT.pkg is");
    EXPECT_EQ(header.color, clDefault);
    const OutputFragment done = script.Output.fragment(script.Output.size() - 2);
    EXPECT_EQ(done.text, "Вывод завершен");
    EXPECT_EQ(done.color, clNavy);
}

struct ExtractCase {
    const char* command;
    Binds binds;
};

class ExtractBindTest : public DictionaryTest, public ::testing::WithParamInterface<ExtractCase> {};

TEST_P(ExtractBindTest, BindsTypeOwnerAndName)
{
    server->on(kExtractSql).returns(kSourceColumns);
    EXPECT_EQ(command(GetParam().command), "\nВывод завершен\n\n");
    EXPECT_EQ(lastBinds(), GetParam().binds);
}

INSTANTIATE_TEST_SUITE_P(
    Types, ExtractBindTest,
    ::testing::Values(ExtractCase{"extract ddl procedure p1", {"1=PROCEDURE", "2=<null>", "3=P1"}},
                      ExtractCase{"EXTR DDL FUNCTION hr.f", {"1=FUNCTION", "2=HR", "3=F"}},
                      ExtractCase{"extract ddl type t", {"1=TYPE", "2=<null>", "3=T"}},
                      ExtractCase{"extract ddl package pkg", {"1=PACKAGE", "2=<null>", "3=PKG"}},
                      ExtractCase{"extract ddl package body scott.pkg", {"1=PACKAGE BODY", "2=SCOTT", "3=PKG"}},
                      ExtractCase{"extract ddl trigger", {"1=<null>", "2=<null>", "3=TRIGGER"}}));

struct ExtractUsageCase {
    const char* command;
    const char* message;
};

class ExtractUsageTest : public DictionaryTest, public ::testing::WithParamInterface<ExtractUsageCase> {};

TEST_P(ExtractUsageTest, FailsBeforeAnythingIsQueried)
{
    server->clearCalls();
    EXPECT_EQ(command(GetParam().command), std::string(GetParam().message) + "\n");
    EXPECT_TRUE(server->executedSql().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ExtractUsageTest,
    ::testing::Values(ExtractUsageCase{"extract", "Неизвестная опция \"\" команды EXTRACT"},
                      ExtractUsageCase{"extract source p", "Неизвестная опция \"SOURCE\" команды EXTRACT"},
                      ExtractUsageCase{"extract ddl procedure p into x", "Неизвестная опция \"INTO X\" команды EXTRACT"},
                      // BODY is taken as the name of the type; the words after it are no target.
                      ExtractUsageCase{"extract ddl type body t", "Неизвестная опция \"T \" команды EXTRACT"},
                      ExtractUsageCase{"extract ddl p in file", "Файл не определён"}));



TEST_F(DictionaryTest, ExtractInFileAppendsCrLfLinesAndReportsTheFile)
{
    TempDir dir;
    server->on(kExtractSql)
        .returns(kSourceColumns, {{"1", "package body pkg is\n", "SCOTT", "PACKAGE BODY"},
                                  {"2", "  null;\t \n", "SCOTT", "PACKAGE BODY"},
                                  {"3", "end pkg;\n", "SCOTT", "PACKAGE BODY"}});
    const std::string cmd = "extract ddl package body pkg in file " + dir.path() + "/pkg.sql";
    const std::string shownName = UpperAscii(dir.path() + "/pkg.sql");
    EXPECT_EQ(command(cmd), "\nВывод в файл " + shownName + " завершен\n\n");
    run(cmd);

    const std::string copy = "CREATE OR REPLACE PACKAGE BODY SCOTT.pkg is\r\n  null;\r\nend pkg;\r\n\r\n";
    EXPECT_EQ(ReadFile(dir.path() + "/PKG.SQL"), copy + copy);
}

TEST_F(DictionaryTest, ExtractToAnUnwritableFileReportsTheReason)
{
    TempDir dir;
    server->on(kExtractSql).returns(kSourceColumns, kPackageRows);
    const std::string out = run("extract ddl pkg in file " + dir.path() + "/missing/pkg.sql\nprompt next");
    EXPECT_NE(out.find("PKG.SQL"), std::string::npos) << out;
    EXPECT_EQ(out.find("Вывод в файл"), std::string::npos) << out;
    EXPECT_NE(out.find("\nNEXT\n"), std::string::npos) << out;
}

TEST_F(DictionaryTest, ExtractServerErrorIsWrittenByTheDispatcher)
{
    server->on(kExtractSql).fails(942, "table or view does not exist");
    EXPECT_EQ(command("extract ddl p"), "ORA-00942: table or view does not exist\n");
}

}  // namespace
}  // namespace tvx
