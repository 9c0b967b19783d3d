// Console commands take their values as typed: prompts, calls, definitions and bind variables
// with Cyrillic names, names of stored units in the compilation listing, and the place of an
// error inside a PL/SQL block.
#include <gtest/gtest.h>

#include <string>

#include "engine_fixture.h"

namespace tvx {
namespace {

using oracle::DataKind;
using oracle::Value;
using testing::EngineTest;

class TypedValues : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        script.Echo = false;
    }
};

TEST_F(TypedValues, PromptWritesTheRestOfItsLineAsTyped)
{
    struct Case {
        const char* script;
        const char* shown;
    } const cases[] = {
        {"PROMPT Creating tables ...", "Creating tables ...\n"},
        {"pro   two  blanks -- and dashes", "two  blanks -- and dashes\n"},
        {"prompt", "\n"},
        {"-- a comment line\nprompt Next", "Next\n"},
        {"prompt\tTabbed Text", "Tabbed Text\n"},
        {"prompt one -\ntwo", "one two\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.script), c.shown) << c.script;
}

TEST_F(TypedValues, DefinitionsAndBindVariablesIgnoreTheCaseOfCyrillicNames)
{
    EXPECT_EQ(run("define имя = Вася\ndefine ИМЯ"), "ИМЯ = Вася\n");
    run("define Имя = Петя");
    EXPECT_EQ(script.Defines, std::vector<std::string>{"Имя=Петя"});

    run("variable сумма number\nvariable СУММА = 7.25");
    ASSERT_EQ(script.Variables.size(), 1u);
    EXPECT_EQ(script.Variables[0].second.Value, Value::text("7.25"));
    EXPECT_EQ(run("print Сумма"), "\nПеременная:  сумма\nЗначение:    7.25\n");
}

TEST_F(TypedValues, QuotedAndSpacedUnitNamesAreListedAsTheDictionaryHoldsThem)
{
    const std::string listing = "SELECT line,position,text FROM all_errors WHERE owner\r\n       LIKE NVL(:1,'%') AND name LIKE :2";
    server->on(listing).returns({{"LINE", DataKind::Number}, {"POSITION", DataKind::Number}, {"TEXT", DataKind::String}},
                                {{"1", "1", "PLS-00103"}});
    struct Case {
        const char* script;
        const char* owner;  // null: bound as null
        const char* name;
    } const cases[] = {
        {"create procedure \"MyProc\" is\nbegin x; end;", nullptr, "MyProc"},
        {"create procedure acc . p11 is\nbegin x; end;", "ACC", "P11"},
        {"create or replace procedure \"Acc\".\"My Proc\" is\nbegin x; end;", "Acc", "My Proc"},
    };
    for (const Case& c : cases) {
        server->on(std::string(c.script).replace(std::string(c.script).find('\n'), 1, "\r\n")).completes(24).warning(32);
        const std::string out = run(std::string(c.script) + "\n/");
        EXPECT_NE(out.find(std::string("Внимание: объект ") + c.name + " создан с ошибками компиляции."), std::string::npos)
            << out;
        const auto binds = server->calls("execute").back().binds;
        ASSERT_EQ(binds.size(), 2u);
        if (c.owner)
            EXPECT_EQ(binds[0].value.asText(), c.owner) << c.script;
        else
            EXPECT_TRUE(binds[0].value.isNull()) << c.script;
        EXPECT_EQ(binds[1].value.asText(), c.name) << c.script;
    }
}

TEST_F(TypedValues, AnErrorInsideABlockIsShownAtItsLineAndColumn)
{
    const std::string block = "begin\r\n  null;\r\n  bad_call;\r\nend;\r\n";
    server->on(block).fails(oracle::OracleError::ora(
        6550, "line 3, column 3:\nPLS-00201: identifier 'BAD_CALL' must be declared", 0));
    EXPECT_EQ(run("begin\n  null;\n  bad_call;\nend;\n/"),
              "\n  bad_call;\n  *\nОшибка в строке 3:\n"
              "ORA-06550: line 3, column 3:\nPLS-00201: identifier 'BAD_CALL' must be declared\n\n");
}

TEST_F(TypedValues, AQueryBeginningWithWithOrAParenthesisPrintsItsRows)
{
    server->on("with q as (select 1 a from dual) select a from q").returns({{"A", DataKind::Number}}, {{"1"}});
    server->on("(select 2 a from dual)").returns({{"A", DataKind::Number}}, {{"2"}});
    EXPECT_EQ(run("with q as (select 1 a from dual) select a from q;"), "\nA\n-\n1\n\nВыбрано: 1 строка\n\n");
    EXPECT_EQ(run("(select 2 a from dual);"), "\nA\n-\n2\n\nВыбрано: 1 строка\n\n");
}

}  // namespace
}  // namespace tvx
