// VARIABLE, PRINT and LOB on the scripted server: declarations and their usage errors, the
// listing layouts, binding into statements and reading OUT values back, and CLOB variables
// moved to and from table LOBs and files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "commands/console_commands.h"
#include "text/vx_str_utils.h"
#include "engine_fixture.h"
#include "test_files.h"

namespace tvx {
namespace {

using testing::ReadFile;
using testing::TempDir;

using oracle::DataKind;
using oracle::Value;
using testing::EngineTest;

class BindLobTest : public EngineTest {
protected:
    const oracle::fake::Call& lastExecute()
    {
        calls_ = server->calls("execute");
        EXPECT_FALSE(calls_.empty());
        return calls_.back();
    }

    // The fragments written after the echo: "<colour> <size> text", one per fragment.
    std::vector<std::string> shown()
    {
        std::vector<std::string> out;
        for (size_t i = 2; i < script.Output.size(); ++i) {
            const OutputFragment f = script.Output.fragment(i);
            const char* colour = f.color == clNavy ? "navy" : f.color == clDefault ? "default" : f.color == clRed ? "red" : "black";
            out.push_back(std::string(colour) + " " + std::to_string(f.size) + (f.newParagraph ? " | " : " ") +
                          std::string(f.text));
        }
        return out;
    }

    std::vector<oracle::fake::Call> calls_;
};

// --- VARIABLE -------------------------------------------------------------------------------

struct UsageCase {
    const char* command;
    const char* message;
};

class VariableUsageTest : public BindLobTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(VariableUsageTest, FailsWithTheMessageAndDeclaresNothing)
{
    EXPECT_EQ(command(GetParam().command), std::string(GetParam().message) + "\n");
    EXPECT_TRUE(script.Variables.empty());
}

INSTANTIATE_TEST_SUITE_P(Forms, VariableUsageTest,
                         ::testing::Values(UsageCase{"variable x varchar2(30)", "Неизвестный тип переменной"},
                                           UsageCase{"variable x", "Неизвестный тип переменной"},
                                           UsageCase{"var x integer", "Неизвестный тип переменной"},
                                           UsageCase{"variable", "Связываемые переменные не объявлены"}));

TEST_F(BindLobTest, ListingShowsEveryVariableWithItsTypeName)
{
    run("variable n number\nvar s Varchar2\nvariable c nchar\nvariable v varchar\nvariable l clob\nvariable h char");
    EXPECT_EQ(command("variable"),
              "\n"
              "Переменная:  N\nТип:         NUMBER\n"
              "Переменная:  S\nТип:         VARCHAR2\n"
              "Переменная:  C\nТип:         CHAR\n"
              "Переменная:  V\nТип:         VARCHAR\n"
              "Переменная:  L\nТип:         CLOB\n"
              "Переменная:  H\nТип:         CHAR\n");
}

TEST_F(BindLobTest, AssignmentTakesTheTypedTextOnlyForADeclaredVariable)
{
    EXPECT_EQ(command("variable x = 'abc'"), "");
    EXPECT_TRUE(script.Variables.empty());

    run("variable x varchar2");
    EXPECT_EQ(command("variable x = 'abc'"), "");
    EXPECT_EQ(script.FindVariable("x")->Value, Value::text("'abc'"));
    EXPECT_EQ(command("VAR X=  \"Mixed \"Case\"  "), "");
    EXPECT_EQ(script.FindVariable("X")->Value, Value::text("Mixed Case"));
}

TEST_F(BindLobTest, RedeclaringChangesOnlyTheType)
{
    run("variable n number\nvariable n = 42\nvariable n varchar2");
    ASSERT_EQ(script.Variables.size(), 1u);
    EXPECT_EQ(script.Variables[0].second.DataType, 1);
    EXPECT_EQ(script.Variables[0].second.Value, Value::text("42"));
}

// --- Binding and reading back ---------------------------------------------------------------

TEST_F(BindLobTest, NumberIsBoundAsAnIntegerAndReadBackFromItsOutValue)
{
    server->on("begin :n := :n + 1; end;").completes(47).out("N", Value::text("43"));
    run("variable n number\nvariable n = 42");
    run("begin :n := :n + 1; end;\n/");

    const auto& call = lastExecute();
    ASSERT_EQ(call.binds.size(), 1u);
    EXPECT_EQ(call.binds[0].name, "N");
    EXPECT_EQ(call.binds[0].type, oracle::otInteger);
    EXPECT_EQ(call.binds[0].value, Value::integer(42));
    EXPECT_EQ(script.FindVariable("N")->Value, Value::integer(43));
    EXPECT_EQ(command("print n"), "\nПеременная:  N\nЗначение:    43\n");
}

TEST_F(BindLobTest, CharacterTypesBindAsStringsAndEmptyValuesAsNull)
{
    server->on("select :a, :b, :undeclared from dual").returns({{"X", DataKind::String}});
    run("variable a varchar2\nvariable a = hello\nvariable b char");
    run("select :a, :b, :undeclared from dual;");

    const auto& call = lastExecute();
    ASSERT_EQ(call.binds.size(), 2u);  // the undeclared name is left to the server
    EXPECT_EQ(call.binds[0].type, oracle::otString);
    EXPECT_EQ(call.binds[0].value, Value::text("hello"));
    EXPECT_EQ(call.binds[1].name, "B");
    EXPECT_TRUE(call.binds[1].value.isNull());
}

TEST_F(BindLobTest, ClobVariableIsBoundByItsLocatorAndNotCopiedBack)
{
    server->on("begin :c := 'filled'; end;").completes(47).outLob("C", "from the server");
    run("variable c clob\nvariable c = typed");
    run("begin :c := 'filled'; end;\n/");

    const auto& call = lastExecute();
    ASSERT_EQ(call.binds.size(), 1u);
    EXPECT_EQ(call.binds[0].type, oracle::otCLOB);
    EXPECT_EQ(call.binds[0].lob, script.FindVariable("C")->Lob);
    EXPECT_EQ(script.FindVariable("C")->Value, Value::text("typed"));
    EXPECT_EQ(command("print c"), "\nПеременная:  C\nЗначение: \nfrom the server\n");
    EXPECT_EQ(command("print"), "\nПеременная:  C\nЗначение:    \nfrom the server\n");
}

TEST_F(BindLobTest, ListingAndValuesAreNavyAndAClobTextKeepsTheDefaultColour)
{
    server->on("begin fill(:c); end;").completes(47).outLob("C", "text");
    run("variable c clob\nbegin fill(:c); end;\n/");
    run("variable");
    EXPECT_EQ(shown(), (std::vector<std::string>{"black 4 \r\n", "navy 10 | Переменная:  C", "navy 10 | Тип:         CLOB"}));
    run("print c");
    EXPECT_EQ(shown(), (std::vector<std::string>{"black 4 \r\n", "navy 10 | Переменная:  C", "navy 10 | Значение: ",
                                                 "default 10 | text"}));
}

// --- PRINT ----------------------------------------------------------------------------------

TEST_F(BindLobTest, PrintWithoutVariablesWritesNothing)
{
    EXPECT_EQ(command("print"), "");
}

TEST_F(BindLobTest, PrintSkipsUndeclaredNamesButKeepsTheirSpacers)
{
    run("variable b varchar2\nvariable b = 7");
    EXPECT_EQ(command("print a b"), "\n\nПеременная:  B\nЗначение:    7\n");
}

TEST_F(BindLobTest, BarePrintListsEveryVariableInOrder)
{
    run("variable x number\nvariable x = 1\nvariable y varchar2");
    EXPECT_EQ(command("print"), "\nПеременная:  X\nЗначение:    1\n\nПеременная:  Y\nЗначение:    \n");
}

TEST_F(BindLobTest, PrintFieldShowsTheFieldOfTheLastResult)
{
    server->on("select ename, sal from emp").returns({{"ENAME", DataKind::String}, {"SAL", DataKind::Number}},
                                                     {{"SMITH", "800"}});
    run("select ename, sal from emp;");
    EXPECT_EQ(command("print &field(1) ignored"), "Поле:  SAL\nЗначение: 800\n");
}

// --- LOB ------------------------------------------------------------------------------------



class LobTest : public BindLobTest {
protected:
    void SetUp() override
    {
        BindLobTest::SetUp();
        docs_ = &server->on("SELECT DOC FROM DOCS WHERE ID = 1").returns({{"DOC", DataKind::Clob}}, {{"0123456789"}});
        server->on("SELECT DOC FROM DOCS WHERE 1=0").returns({{"DOC", DataKind::Clob}});
        server->on("SELECT DOC FROM DOCS WHERE ID = 2").returns({{"DOC", DataKind::Clob}}, {{std::nullopt}});
        server->on("SELECT 1 FROM DUAL").returns({{"1", DataKind::Number}}, {{"1"}});
        run("variable c clob\nvariable n number");
    }

    std::string doc() const { return docs_->cell(0, 0).value_or("<null>"); }

    oracle::fake::FakeRule* docs_ = nullptr;
    TempDir dir_;
};

class LobUsageTest : public LobTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(LobUsageTest, FailsWithTheMessage)
{
    server->clearCalls();
    EXPECT_EQ(command(GetParam().command), std::string(GetParam().message) + "\n");
    EXPECT_EQ(doc(), "0123456789");
}

INSTANTIATE_TEST_SUITE_P(
    Forms, LobUsageTest,
    ::testing::Values(UsageCase{"lob", "Неизвестная опция \"\" команды LOB"},
                      UsageCase{"lob fetch c 'select doc from docs where id = 1'", "Неизвестная опция \"FETCH\" команды LOB"},
                      UsageCase{"lob read", "Переменная неопределена"},
                      UsageCase{"lob read z 'select doc from docs where id = 1'", "Переменная Z неопределена"},
                      UsageCase{"lob write n 'select doc from docs where id = 1'", "Переменная N имеет тип не CLOB"},
                      UsageCase{"lob read c", "SQL неопределён"},
                      UsageCase{"lob read c ''", "SQL неопределён"},
                      UsageCase{"lob save", "Файл не определён"},
                      UsageCase{"lob load", "Файл не определён"},
                      UsageCase{"lob clear", "SQL неопределён"},
                      UsageCase{"lob read c 'select doc from docs where 1=0'", "SQL запрос возвратил 0 строк"},
                      UsageCase{"lob clear 'select 1 from dual'", "Первый столбец запроса не является LOB"},
                      UsageCase{"lob clear 'select doc from docs where id = 2'",
                                "Первый столбец запроса в первой строке пуст (NULL)"}));

TEST_F(LobTest, UsageErrorsAreFoundBeforeAnyQueryRuns)
{
    server->clearCalls();
    run("lob read z 'select doc from docs where id = 1'\nlob write n 'select doc from docs where id = 1'\nlob save\nlob x");
    EXPECT_TRUE(server->executedSql().empty());
}

TEST_F(LobTest, ReadSetsTheValueFromTheSelectedLob)
{
    EXPECT_EQ(command("lob read c 'select doc from docs where id = 1'"), "");
    EXPECT_EQ(server->executedSql().back(), "SELECT DOC FROM DOCS WHERE ID = 1");
    EXPECT_EQ(script.FindVariable("C")->Value, Value::text("0123456789"));
    EXPECT_EQ(command("print c"), "\nПеременная:  C\nЗначение: \n0123456789\n");
}

TEST_F(LobTest, WriteOverwritesFromTheStartWithoutTruncating)
{
    run("variable c = abc");
    EXPECT_EQ(command("lob write c 'select doc from docs where id = 1'"), "");
    EXPECT_EQ(doc(), "abc3456789");
}

TEST_F(LobTest, WriteTakesTheContentOfAFilledLocator)
{
    server->on("begin fill(:c); end;").completes(47).outLob("C", "XY");
    run("begin fill(:c); end;\n/");
    run("lob write c 'select doc from docs where id = 1'");
    EXPECT_EQ(doc(), "XY23456789");
}

TEST_F(LobTest, ClearTruncatesToNothing)
{
    EXPECT_EQ(command("lob clear 'select doc from docs where id = 1'"), "");
    EXPECT_EQ(doc(), "");
}

TEST_F(LobTest, SaveWritesTheLobIntoAFileFoundIgnoringCase)
{
    const std::string file = dir_.path() + "/saved.txt";
    { std::ofstream(file) << "old content that is longer"; }
    EXPECT_EQ(command("lob save " + file + " 'select doc from docs where id = 1'"), "Содержимое записано в файл\n");
    EXPECT_EQ(ReadFile(file), "0123456789");

    // A new file takes the name as the command has it (upper-cased).
    run("lob save " + dir_.path() + "/new.txt 'select doc from docs where id = 1'");
    EXPECT_EQ(ReadFile(dir_.path() + "/NEW.TXT"), "0123456789");
}

TEST_F(LobTest, LoadReplacesTheLobWithTheFile)
{
    const std::string file = dir_.path() + "/in.txt";
    { std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBFПривет"; }
    EXPECT_EQ(command("lob load " + file + " 'select doc from docs where id = 1'"), "");
    EXPECT_EQ(doc(), "Привет");

    // Not UTF-8: read as Windows-1251.
    { std::ofstream(file, std::ios::binary) << "\xCC\xE8\xF0"; }
    run("lob load " + file + " 'select doc from docs where id = 1'");
    EXPECT_EQ(doc(), "Мир");
}

TEST_F(LobTest, FileErrorsAreReportedAndTheRunGoesOn)
{
    const std::string missing = dir_.path() + "/missing.txt";
    std::string out = run("lob load " + missing + " 'select doc from docs where id = 1'\nprompt next");
    EXPECT_NE(out.find("\nФайл " + UpperAscii(missing) + " не найден\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nNEXT\n"), std::string::npos) << out;
    EXPECT_EQ(doc(), "0123456789");

    out = run("lob save " + dir_.path() + "/no/such/dir.txt 'select doc from docs where id = 1'\nprompt next");
    EXPECT_NE(out.find("\nНе удалось открыть файл "), std::string::npos) << out;
    EXPECT_EQ(out.find("Содержимое записано"), std::string::npos) << out;
    EXPECT_NE(out.find("\nNEXT\n"), std::string::npos) << out;
}

TEST_F(LobTest, RedeclaredVariablesFailOnlyWithMessages)
{
    // NUMBER turned CLOB gets a locator: binding and LOB commands work on it.
    server->on("begin p(:n); end;").completes(47).outLob("N", "lob of n");
    run("variable n = 5\nvariable n clob");
    EXPECT_EQ(command("lob read n 'select doc from docs where id = 1'"), "");
    run("begin p(:n); end;\n/");
    EXPECT_EQ(lastExecute().binds[0].type, oracle::otCLOB);
    EXPECT_EQ(command("print n"), "\nПеременная:  N\nЗначение: \nlob of n\n");

    // CLOB turned NUMBER binds its value and is no longer a LOB variable.
    run("variable n number\nvariable n = 7");
    EXPECT_EQ(command("lob read n 'select doc from docs where id = 1'"), "Переменная N имеет тип не CLOB\n");
    EXPECT_EQ(command("print n"), "\nПеременная:  N\nЗначение:    7\n");
}

}  // namespace
}  // namespace tvx
