// SQL*Plus's output options: cutting lines to a width, trailing blanks on screen and in the
// spool file, and TERMOUT in typed commands and script files.
#include <gtest/gtest.h>

#include "engine/line_wrapping.h"
#include "engine_fixture.h"
#include "test_files.h"

namespace tvx::testing {
namespace {

using oracle::DataKind;

struct WrapCase {
    std::string text;
    int width;
    WrapMode mode;
    std::vector<std::string> lines;
};

class WrapTextCases : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapTextCases, CutsAsSqlplus)
{
    const WrapCase& c = GetParam();
    EXPECT_EQ(WrapText(c.text, c.width, c.mode), c.lines) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, WrapTextCases,
    ::testing::Values(WrapCase{"short", 10, WrapMode::WordWrapped, {"short"}},
                      WrapCase{"", 10, WrapMode::Wrapped, {""}},
                      WrapCase{"no limit at all", 0, WrapMode::Truncated, {"no limit at all"}},
                      WrapCase{"abcdefghij", 4, WrapMode::Wrapped, {"abcd", "efgh", "ij"}},
                      WrapCase{"abcdefghij", 4, WrapMode::Truncated, {"abcd"}},
                      WrapCase{"one two three four", 9, WrapMode::WordWrapped, {"one two", "three", "four"}},
                      // A word longer than the line is cut; blanks at a break go.
                      WrapCase{"a verylongword b", 5, WrapMode::WordWrapped, {"a", "veryl", "ongwo", "rd b"}},
                      // Trailing blanks past the width are no line of their own.
                      WrapCase{"12345  ", 5, WrapMode::WordWrapped, {"12345"}},
                      // Leading blanks of the first line stay; characters, not bytes, count.
                      WrapCase{"  жёлтый дом", 8, WrapMode::WordWrapped, {"  жёлтый", "дом"}},
                      WrapCase{"жёлтый", 4, WrapMode::Wrapped, {"жёлт", "ый"}}));

class OutputOptions : public EngineTest {
protected:
    void names()
    {
        server->on("select name from t").returns({{"NAME", DataKind::String}}, {{"Ann"}, {"Bobby"}});
    }
};

// TRIMSPOOL trims the spool file only, TRIMOUT the screen only.
TEST_F(OutputOptions, TrimSpoolAndTrimOutEachTrimTheirOwnSide)
{
    names();
    TempDir dir;
    const std::string spool = dir.path() + "/rows.lst";
    script.Echo = false;
    const std::string screen = run("set trimspool on\nspool " + spool + "\nselect name from t;\nspool off");
    EXPECT_NE(screen.find("\nAnn  \n"), std::string::npos) << screen;
    const std::string spooled = ReadFile(spool);
    EXPECT_NE(spooled.find("\nAnn\r\n"), std::string::npos) << spooled;
    EXPECT_EQ(spooled.find("Ann "), std::string::npos) << spooled;

    const std::string second = dir.path() + "/second.lst";
    const std::string trimmedScreen = run("set trimspool off\nset trimout on\nspool " + second +
                                          "\nselect name from t;\nspool off");
    EXPECT_NE(trimmedScreen.find("\nAnn\n"), std::string::npos) << trimmedScreen;
    EXPECT_NE(ReadFile(second).find("\nAnn  \r\n"), std::string::npos) << ReadFile(second);
}

// SQL*Plus's rule: TERMOUT OFF hides the output of script files, never of typed commands.
TEST_F(OutputOptions, TermOutHidesScriptFilesOnly)
{
    names();
    TempDir dir;
    const std::string file = dir.file("quiet.sql", "set termout off\nselect name from t;\nprompt hidden\n");
    script.Echo = false;
    const std::string typed = run("set termout off\nprompt typed\nselect name from t;");
    EXPECT_NE(typed.find("typed\n"), std::string::npos) << typed;
    EXPECT_NE(typed.find("Bobby"), std::string::npos) << typed;

    const std::string nested = run("set termout on\n@" + file + "\nprompt after");
    EXPECT_EQ(nested.find("Bobby"), std::string::npos) << nested;
    EXPECT_EQ(nested.find("hidden"), std::string::npos) << nested;
    EXPECT_NE(nested.find("after"), std::string::npos) << nested;  // typed again: shown though still OFF
    EXPECT_FALSE(script.TermOut) << nested;

    // A console runner's script file is a script: its output is hidden, yet spooled.
    script.RunsScriptFile = true;
    const std::string spool = dir.path() + "/quiet.lst";
    const std::string fromFile = run("set termout off\nspool " + spool + "\nprompt only spooled\nspool off\nset termout on\nprompt shown");
    EXPECT_EQ(fromFile, "shown\n");
    EXPECT_NE(ReadFile(spool).find("only spooled"), std::string::npos) << ReadFile(spool);
}

// ARRAYSIZE is the number of rows each fetch asks for (SQL*Plus's 1 to 5000, 15 by default).
TEST_F(OutputOptions, ArraySizeIsTheRowsAskedForInOneFetch)
{
    std::vector<oracle::fake::FakeRow> rows;
    for (int i = 1; i <= 40; ++i) rows.push_back({std::to_string(i)});
    server->on("select n from many").returns({{"N", DataKind::Number}}, rows);
    script.Echo = false;
    run("select n from many;");
    auto fetches = server->calls("fetch");
    ASSERT_FALSE(fetches.empty());
    EXPECT_EQ(fetches.front().number, 15);
    server->clearCalls();
    const std::string out = run("set arraysize 7\nselect n from many;");
    fetches = server->calls("fetch");
    ASSERT_FALSE(fetches.empty());
    for (const auto& f : fetches) EXPECT_EQ(f.number, 7);
    EXPECT_NE(out.find("40"), std::string::npos);
    for (const char* bad : {"set arraysize 0", "set arraysize 5001"}) {
        const std::string refused = run(bad);
        EXPECT_NE(refused.find("ARRAYSIZE"), std::string::npos) << refused;
        EXPECT_EQ(script.ArraySize, 7) << bad;
    }
}

}  // namespace
}  // namespace tvx::testing
