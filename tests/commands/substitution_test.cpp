// DEFINE and UNDEFINE, &name references in statements, &FIELD(n), and a whole script mixing
// them with SET and SHOW compared against its recorded output.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/console_commands.h"
#include "engine/substitution.h"
#include "engine_fixture.h"
#include "test_files.h"

namespace tvx {
namespace {

using testing::ReadFile;
using testing::TempDir;

using oracle::DataKind;
using testing::EngineTest;
using Strings = std::vector<std::string>;

// --- DEFINE and UNDEFINE ------------------------------------------------------------------------

struct DefineCase {
    // Each case is one or more commands separated by "\n" and run with echo off, so only messages
    // from the commands themselves reach the output.
    const char* script;
    // Entries are "NAME=value", with the name in upper case and any run of spaces inside it
    // reduced to one space, as in "long   name" → "LONG NAME".
    Strings defines;     // the list afterwards
    // An empty string means the commands write nothing at all.
    const char* output;  // what the commands write (echo off)
};

class DefineTest : public EngineTest, public ::testing::WithParamInterface<DefineCase> {};

// Output and the resulting list are checked together, so a case that prints the right message but
// still changes the list fails.
TEST_P(DefineTest, ListAndMessages)
{
    const DefineCase& c = GetParam();
    script.Echo = false;
    // The script is streamed into the failure message so that a failing table row can be
    // identified.
    EXPECT_EQ(run(c.script), c.output) << c.script;
    EXPECT_EQ(script.Defines, c.defines) << c.script;
}

// The value keeps its letter case and everything after "=", including a trailing ";" or "--" text.
// Only the surrounding double quotes are dropped. An empty value, including one left after
// stripping "", is refused and adds nothing. A name alone prints "Y = 7" with spaces around "=",
// while a bare DEFINE lists every entry as "A=1".
INSTANTIATE_TEST_SUITE_P(
    Define, DefineTest,
    ::testing::Values(
        DefineCase{"DEFINE tab = emp", {"TAB=emp"}, ""},
        DefineCase{"def  Tab=Emp", {"TAB=Emp"}, ""},
        // Double quotes go, letter case and the rest of the line as typed stay.
        DefineCase{"DEFINE x = \"Hello World\"", {"X=Hello World"}, ""},
        DefineCase{"DEFINE x = 5;", {"X=5;"}, ""},
        DefineCase{"DEFINE x = 5 -- five", {"X=5 -- five"}, ""},
        DefineCase{"DEFINE x = 'a=b'", {"X='a=b'"}, ""},
        DefineCase{"DEFINE long   name = v", {"LONG NAME=v"}, ""},
        DefineCase{"DEFINE x =", {}, "Определите значение переменной X после знака =\n"},
        DefineCase{"DEFINE x = \"\"", {}, "Определите значение переменной X после знака =\n"},
        DefineCase{"DEFINE = 5", {}, "Определите название переменной до знака =\n"},
        DefineCase{"DEFINE y", {}, "Переменная Y не определена\n"},
        DefineCase{"DEFINE", {}, "Переменные не определены\n"},
        DefineCase{"DEFINE y = 7\ndefine Y", {"Y=7"}, "Y = 7\n"},
        // Redefining keeps the entry's place; lookup ignores letter case.
        DefineCase{"DEFINE a = 1\nDEFINE b = 2\nDEFINE A = three", {"A=three", "B=2"}, ""},
        DefineCase{"DEFINE a = 1\nDEFINE b = two words\nDEFINE", {"A=1", "B=two words"}, "A=1\nB=two words\n"}));

// Names after UNDEFINE are removed left to right, and the first unknown name stops the command.
// For "A X C", A is gone, X is reported, and C stays. A bare UNDEFINE writes nothing and leaves
// the list unchanged.
INSTANTIATE_TEST_SUITE_P(
    Undefine, DefineTest,
    ::testing::Values(
        DefineCase{"DEFINE a = 1\nDEFINE b = 2\nUNDEFINE a", {"B=2"}, ""},
        DefineCase{"DEFINE a = 1\nDEFINE b = 2\nundef B A", {}, ""},
        // The names before the missing one are already gone; the ones after it are not looked at.
        DefineCase{"DEFINE a = 1\nDEFINE b = 2\nDEFINE c = 3\nUNDEFINE A X C",
                   {"B=2", "C=3"},
                   "Переменная X не определена\n"},
        DefineCase{"DEFINE a = 1\nUNDEFINE", {"A=1"}, ""},
        DefineCase{"UNDEFINE a", {}, "Переменная A не определена\n"}));

// The fragment holds the listing joined by "\r\n" with no trailing break. For the same listing,
// run returns "A=1\nB=2\n", so run's text and the stored fragment differ in line ends.
TEST_F(EngineTest, DefineListIsWrittenInNavyAsOneFragment)
{
    script.Echo = false;
    run("DEFINE a = 1\nDEFINE b = 2\nDEFINE");
    ASSERT_EQ(script.Output.size(), 1u);
    const OutputFragment f = script.Output.fragment(0);
    EXPECT_EQ(f.text, "A=1\r\nB=2");
    EXPECT_EQ(f.color, clNavy);
    EXPECT_TRUE(f.newParagraph);
    EXPECT_EQ(f.size, 10);
    EXPECT_EQ(f.styles, 0u);
}

// Errors from DEFINE and UNDEFINE come out as a single fragment in red, in contrast to the navy
// listing.
TEST_F(EngineTest, DefineErrorsAreRed)
{
    script.Echo = false;
    run("UNDEFINE q");
    ASSERT_EQ(script.Output.size(), 1u);
    EXPECT_EQ(script.Output.fragment(0).color, clRed);
}

// A value of 1 << 20 = 1048576 characters is stored whole and inserted in full at each reference.
TEST_F(EngineTest, MegabyteDefineValueIsStoredAndSubstituted)
{
    const std::string value(1 << 20, 'v');
    script.Echo = false;
    run("DEFINE big = " + value);
    ASSERT_EQ(script.Defines.size(), 1u);
    EXPECT_EQ(script.Defines[0], "BIG=" + value);
    // Both "&big" and "&BIG." resolve to the same entry, and the point after BIG is consumed with
    // the name.
    EXPECT_EQ(SubstituteReferences(script, "SELECT '&big' FROM dual WHERE '&BIG.' IS NOT NULL"),
              "SELECT '" + value + "' FROM dual WHERE '" + value + "' IS NOT NULL");
}

// --- References ---------------------------------------------------------------------------------

struct ReferenceCase {
    Strings defines;
    const char* text;
    const char* expected;
};

class ReferenceTest : public EngineTest, public ::testing::WithParamInterface<ReferenceCase> {};

// The list is assigned directly, without going through DEFINE, so each entry must already be in
// "NAME=value" form with an upper-case name.
TEST_P(ReferenceTest, Replaces)
{
    const ReferenceCase& c = GetParam();
    script.Defines = c.defines;
    EXPECT_EQ(SubstituteReferences(script, c.text), c.expected) << c.text;
}

// A name runs until a space or a point, and a point is removed along with the name. So "&T..x"
// loses the first point and keeps the second, giving "emp.x". Commas, brackets, semicolons and
// line breaks stay part of the name, so "&a," looks up "A," and is left unchanged. Once "&X" is
// found, all of its text is replaced, including the start of "&XY", which gives "1Y".
INSTANTIATE_TEST_SUITE_P(
    Table, ReferenceTest,
    ::testing::Values(
        ReferenceCase{{"TAB=emp"}, "SELECT * FROM &tab", "SELECT * FROM emp"},
        ReferenceCase{{"TAB=emp"}, "SELECT * FROM &Tab WHERE 1 = 1", "SELECT * FROM emp WHERE 1 = 1"},
        ReferenceCase{{"TAB=emp"}, "SELECT * FROM &nope", "SELECT * FROM &nope"},
        // A point ends the name and is consumed with it.
        ReferenceCase{{"ENAME=SMITH"}, "SELECT 'x&ENAME.y' FROM dual", "SELECT 'xSMITHy' FROM dual"},
        ReferenceCase{{"T=emp"}, "SELECT * FROM scott.&T..x", "SELECT * FROM scott.emp.x"},
        // Every occurrence of &X goes before &XY is looked at.
        ReferenceCase{{"X=1"}, "SELECT &X + &XY FROM dual", "SELECT 1 + 1Y FROM dual"},
        // Commas, parentheses and semicolons belong to the name.
        ReferenceCase{{"A=1", "B=2"}, "INSERT INTO t VALUES (&a, &b)", "INSERT INTO t VALUES (&a, &b)"},
        ReferenceCase{{"A=1", "B=2"}, "INSERT INTO t VALUES (&a., &b.)", "INSERT INTO t VALUES (1, 2)"},
        ReferenceCase{{"V=5"}, "BEGIN x := &v; END;", "BEGIN x := &v; END;"},
        ReferenceCase{{"V=5"}, "BEGIN x := &v.; END;", "BEGIN x := 5; END;"},
        // A line break does not end a name either.
        ReferenceCase{{"X=1"}, "SELECT &X\r\nFROM dual", "SELECT &X\r\nFROM dual"},
        // Inside a literal: replaced. Only inside a comment: not found, so not replaced.
        ReferenceCase{{"X=1"}, "SELECT '&X' FROM dual", "SELECT '1' FROM dual"},
        ReferenceCase{{"X=1"}, "SELECT 1 FROM dual -- &X", "SELECT 1 FROM dual -- &X"},
        ReferenceCase{{"X=1"}, "SELECT /* &X */ 1 FROM dual", "SELECT /* &X */ 1 FROM dual"},
        // Once found outside, every occurrence is replaced, comments included; hints count as text.
        ReferenceCase{{"X=1"}, "SELECT &X FROM dual -- &X", "SELECT 1 FROM dual -- 1"},
        ReferenceCase{{"X=1"}, "SELECT /*+ &X */ 1 FROM dual", "SELECT /*+ 1 */ 1 FROM dual"},
        // An ampersand in the very first position starts no reference ...
        ReferenceCase{{"X=1"}, "&X", "&X"},
        // ... but is replaced with the others when the name is found later.
        ReferenceCase{{"X=1"}, "&X &X", "1 1"},
        // Replacement is case-sensitive: each spelling is found and replaced in turn.
        ReferenceCase{{"X=1"}, "SELECT &x - &X FROM dual", "SELECT 1 - 1 FROM dual"},
        // An inserted value is not scanned again.
        ReferenceCase{{"A=&B", "B=2"}, "SELECT &A FROM dual", "SELECT &B FROM dual"},
        // An ampersand with no name after it is left alone.
        ReferenceCase{{"X=1"}, "SELECT 'a&' || 'b & c' FROM dual", "SELECT 'a&' || 'b & c' FROM dual"},
        ReferenceCase{{}, "SELECT &X FROM dual", "SELECT &X FROM dual"},
        // No result set is open: &FIELD(n) becomes empty text.
        ReferenceCase{{}, "SELECT '&FIELD(0)' FROM dual", "SELECT '' FROM dual"},
        ReferenceCase{{}, "SELECT '&field(12)' FROM dual", "SELECT '' FROM dual"}));

// At the first UPDATE, WHO is not yet defined, so "&who" goes to the server unchanged. The later
// DEFINE affects only statements that come after it. The final semicolon is never part of the text
// that is sent.
TEST_F(EngineTest, StatementsAreSentWithReferencesReplaced)
{
    server->on("SELECT * FROM emp").returns({{"ENAME", DataKind::String}}, {{"SMITH"}});
    server->onPattern("UPDATE .*").completes(5, 1);
    script.Echo = false;
    run("DEFINE tab = emp\n"
        "SELECT * FROM &Tab;\n"
        "UPDATE &tab SET sal = sal * 2 WHERE ename = '&who';\n"
        "DEFINE who = SMITH\n"
        "UPDATE &tab SET sal = sal * 2 WHERE ename = '&who';");
    EXPECT_EQ(server->executedSql(), (Strings{"SELECT * FROM emp",
                                              "UPDATE emp SET sal = sal * 2 WHERE ename = '&who'",
                                              "UPDATE emp SET sal = sal * 2 WHERE ename = 'SMITH'"}));
}

// A block ends at the "/" line, which is not itself sent. The block keeps its own "END;" and is
// sent with "\r\n" line ends. The text replaced is "&v.", including the point, so the bare "&v" in
// the comment stays.
TEST_F(EngineTest, BlockReferencesEndWithAPoint)
{
    server->onAny().completes(0);
    script.Echo = false;
    run("DEFINE v = 42\n"
        "BEGIN\n"
        "  p(&v.); -- &v\n"
        "END;\n"
        "/");
    EXPECT_EQ(server->executedSql(), (Strings{"BEGIN\r\n  p(42); -- &v\r\nEND;\r\n"}));
}

// --- FIELD ----------------------------------------------------------------------------------------

class FieldTest : public EngineTest {
protected:
    // The full query returns two rows and the ROWNUM query returns one. COMM is null for SMITH.
    // With three columns, valid FIELD indexes are 0 to 2.
    void SetUp() override
    {
        EngineTest::SetUp();
        script.Echo = false;
        server->on("SELECT ename, sal, comm FROM emp")
            .returns({{"ENAME", DataKind::String}, {"SAL", DataKind::Number}, {"COMM", DataKind::Number}},
                     {{"SMITH", "800", std::nullopt}, {"ALLEN", "1600", "300"}});
        server->on("SELECT ename, sal, comm FROM emp WHERE ROWNUM = 1")
            .returns({{"ENAME", DataKind::String}, {"SAL", DataKind::Number}, {"COMM", DataKind::Number}},
                     {{"SMITH", "800", std::nullopt}});
        server->onPattern("UPDATE .*").completes(5, 1);
    }
};

// FIELD reads the last row printed. With two rows that row is ALLEN, so 0, 1 and 2 give ALLEN,
// 1600 and 300, whatever the letter case of "FIELD".
TEST_F(FieldTest, ReadsTheRowWherePrintingStopped)
{
    std::string out = run("SELECT ename, sal, comm FROM emp;\n"
                          "UPDATE t SET a = '&FIELD(0)', b = &Field(1) WHERE c = '&field(2)';");
    EXPECT_EQ(server->executedSql(), (Strings{"SELECT ename, sal, comm FROM emp",
                                              "UPDATE t SET a = 'ALLEN', b = 1600 WHERE c = '300'"}))
        << out;
}

// The last UPDATE has no ";" and is still executed once the script ends. "a = " followed by an
// empty value and then " b" produces the double space.
TEST_F(FieldTest, NullIsEmptyAndThePunctuationAfterTheReferenceGoesWithIt)
{
    run("SELECT ename, sal, comm FROM emp WHERE ROWNUM = 1;\n"
        "UPDATE t SET a = &FIELD(2), b = '&FIELD(0)'");
    // "&FIELD(2)," is the whole reference, so its comma is replaced too.
    EXPECT_EQ(server->executedSql().back(), "UPDATE t SET a =  b = 'SMITH'");
}

// FieldName and FieldValue accept the reference with or without its leading ampersand, and a null
// value comes back as "".
TEST_F(FieldTest, NamesAndValuesOfTheCurrentRow)
{
    run("SELECT ename, sal, comm FROM emp WHERE ROWNUM = 1;");
    EXPECT_EQ(FieldName(script, "FIELD(1)"), "SAL");
    EXPECT_EQ(FieldName(script, "&FIELD(2)"), "COMM");
    EXPECT_EQ(FieldValue(script, "&FIELD(0)"), "SMITH");
    EXPECT_EQ(FieldValue(script, "FIELD(2)"), "");
}

struct FieldErrorCase {
    const char* reference;
    const char* message;
};

// Inheriting FieldTest reuses its three-column result, so every range message reads 0 to 2.
class FieldErrorTest : public FieldTest, public ::testing::WithParamInterface<FieldErrorCase> {};

// A bad index stops the UPDATE before it is sent, so only the SELECT reaches the server. The
// message is the last line of output, in red. FieldName throws ScriptError for the same reference
// without its ampersand.
TEST_P(FieldErrorTest, EndsTheCommandBeforeTheServer)
{
    const FieldErrorCase& c = GetParam();
    const std::string out =
        run(std::string("SELECT ename, sal, comm FROM emp;\nUPDATE t SET a = '") + c.reference + "';");
    EXPECT_EQ(server->executedSql(), (Strings{"SELECT ename, sal, comm FROM emp"}));
    const std::string line = std::string(c.message) + "\n";
    // Checking the size first keeps substr from being given a start position below zero when the
    // output is shorter than the message.
    ASSERT_GE(out.size(), line.size());
    EXPECT_EQ(out.substr(out.size() - line.size()), line);
    EXPECT_EQ(script.Output.fragment(script.Output.size() - 1).color, clRed);
    EXPECT_THROW(FieldName(script, std::string(c.reference).substr(1)), ScriptError);
}

// Out-of-range numbers, including -1, get the range message. 4294967296 (2^32) and non-numeric or
// empty text get the number message instead. An empty index leaves two spaces in that message.
INSTANTIATE_TEST_SUITE_P(
    Table, FieldErrorTest,
    ::testing::Values(
        FieldErrorCase{"&FIELD(9)", "Индекс FIELD должен находиться в диапазоне от 0 до 2"},
        FieldErrorCase{"&FIELD(3)", "Индекс FIELD должен находиться в диапазоне от 0 до 2"},
        FieldErrorCase{"&FIELD(-1)", "Индекс FIELD должен находиться в диапазоне от 0 до 2"},
        FieldErrorCase{"&FIELD(4294967296)", "Индекс FIELD 4294967296 не является допустимым числом"},
        FieldErrorCase{"&field(x)", "Индекс FIELD x не является допустимым числом"},
        FieldErrorCase{"&FIELD()", "Индекс FIELD  не является допустимым числом"}));

// After SHOW ERRORS prints its own listing, no result is open for FIELD. So even index 9 becomes
// empty text instead of an error.
TEST_F(FieldTest, AListingClosesTheResult)
{
    server->onPattern("SELECT \\* FROM all_errors").returns({{"NAME", DataKind::String}}, {{"P1"}});
    run("SELECT ename, sal, comm FROM emp;\nSHOW ERRORS\nUPDATE t SET a = '&FIELD(9)';");
    EXPECT_EQ(server->executedSql().back(), "UPDATE t SET a = ''");
}

// --- A whole script ---------------------------------------------------------------------------------


TEST_F(EngineTest, MixedScriptTranscript)
{
    const std::string dir = TVX_TEST_DATA_DIR "/commands/";
    server->on("SELECT empno, ename FROM emp WHERE deptno = 20")
        .returns({{"EMPNO", DataKind::Number}, {"ENAME", DataKind::String}}, {{"7369", "SMITH"}, {"7566", "JONES"}});
    server->on("UPDATE emp SET sal = sal + 1 WHERE empno = 7566").completes(5, 1);
    // The registered text includes its "\r\n" line ends and leading spaces, and the pattern bound
    // to :1 is checked below as "%SORT%".
    server->on("  SELECT name \"Параметр\", DECODE(type, 1, 'boolean',\r\n"
               "         2, 'string', 3, 'integer', 4, 'file',\r\n"
               "        'unknown') \"Тип\", value \"Значение\"\r\n"
               "    FROM v$parameter\r\n"
               "   WHERE UPPER(name) LIKE :1\r\n"
               "ORDER BY 1")
        .returns({{"Параметр", DataKind::String}, {"Тип", DataKind::String}, {"Значение", DataKind::String}},
                 {{"sort_area_size", "integer", "65536"}});
    // If the expected text is empty, the test stops here instead of comparing the script output
    // against nothing.
    const std::string expected = ReadFile(dir + "mixed_script.out");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(run(ReadFile(dir + "mixed_script.sql")), expected);
    // Only "execute" calls are counted: the SELECT, the UPDATE and the parameter query, which
    // carries one bind.
    const std::vector<oracle::fake::Call> calls = server->calls("execute");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].sql, "SELECT empno, ename FROM emp WHERE deptno = 20");
    EXPECT_EQ(calls[1].sql, "UPDATE emp SET sal = sal + 1 WHERE empno = 7566");
    ASSERT_EQ(calls[2].binds.size(), 1u);
    EXPECT_EQ(calls[2].binds[0].value, oracle::Value::text("%SORT%"));
}

}  // namespace
}  // namespace tvx

namespace tvx {
namespace {

// --- References in console commands ---------------------------------------------------------

struct ConsoleCase {
    const char* script;
    // With echo on, each command is shown after "SQL> " exactly as typed, before any reference in
    // it is replaced.
    const char* output;  // echo on: the command as typed, then what it did
};

class ConsoleSubstitution : public testing::EngineTest, public ::testing::WithParamInterface<ConsoleCase> {};

// SCHEMA and Y are set directly, so "&schema" and "&y" resolve through case-insensitive lookup.
TEST_P(ConsoleSubstitution, ReferencesAreReplacedBeforeTheCommandRuns)
{
    script.SetDefine("SCHEMA", "hr");
    script.SetDefine("Y", "Ann");
    EXPECT_EQ(run(GetParam().script), GetParam().output) << GetParam().script;
}

// prompt prints the substituted text, and an unknown "&nothing" is printed as typed. The DEFINE
// value "&y" is replaced before it is stored, so X holds Ann. rem prints nothing beyond its echo.
// "set define off" turns replacement off. "set define ^" makes "^" the reference mark, so "&"
// becomes plain text.
INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleSubstitution,
    ::testing::Values(
        ConsoleCase{"prompt Installing &schema.", "SQL> prompt Installing &schema.\nInstalling hr\n"},
        ConsoleCase{"prompt [&schema]: &nothing", "SQL> prompt [&schema]: &nothing\n[hr]: &nothing\n"},
        ConsoleCase{"define x = &y\ndefine x", "SQL> define x = &y\nSQL> define x\nX = Ann\n"},
        ConsoleCase{"rem &schema", "SQL> rem &schema\n"},
        ConsoleCase{"set define off\nprompt &schema", "SQL> set define off\nSQL> prompt &schema\n&schema\n"},
        ConsoleCase{"set define ^\nprompt ^schema and &schema\nset define on",
                    "SQL> set define ^\nSQL> prompt ^schema and &schema\nhr and &schema\nSQL> set define on\n"}));

using AtFileSubstitution = testing::EngineTest;

TEST_F(AtFileSubstitution, FileNameTakesItsReferences)
{
    testing::TempDir dir;
    {
        // The stream is a temporary, so the file is closed before run reads it.
        std::ofstream(dir.path() + "/part.sql") << "prompt in part\n";
    }
    // The file name after "@" is substituted before the file is opened. With echo off, the output
    // is only what the file's prompt prints.
    script.SetDefine("DIR", dir.path());
    script.Echo = false;
    EXPECT_EQ(run("@&dir/part.sql"), "in part\n");
}

}  // namespace
}  // namespace tvx
