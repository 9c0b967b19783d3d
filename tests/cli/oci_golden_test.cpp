// The golden transcripts again, with every database reached through the Oracle client driver:
// the stand-in client library serves each connect string from a sandbox of that name, so a
// script must print exactly what it prints on the sandbox directly. This runs the whole driver
// (logon, binds, fetching, LOBs, DBMS_OUTPUT, plans, errors) under the console runner.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "cli_runner.h"
#include "test_files.h"

namespace tvx::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kGoldenDir = fs::path(TVX_TEST_DATA_DIR) / "golden";

// "@SANDBOX:NAME" becomes the connect string "@NAME", which the stand-in serves from that sandbox.
std::string throughClient(const std::string& text)
{
    return std::regex_replace(text, std::regex("@SANDBOX:", std::regex::icase), "@");
}

// What the sandbox says of itself on a logon (that it was just made, its SANDBOX: name in the
// banner) the client cannot know: the expected text drops it.
std::string expectedThroughClient(const std::string& text)
{
    std::string t = std::regex_replace(text, std::regex("Создана новая база данных песочницы [^\n]*\n"), "");
    t = std::regex_replace(t, std::regex("Подключение к: SANDBOX:"), "Подключение к: ");
    return throughClient(t);
}

class GoldenThroughOracleClient : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenThroughOracleClient, TranscriptMatches)
{
    TempDir dir;
    std::string script = throughClient(ReadFile((kGoldenDir / (GetParam() + ".sql")).string()));
    std::string sql = dir.file(GetParam() + ".sql", script);
    for (const auto& e : fs::directory_iterator(kGoldenDir))  // files the scripts read
        if (e.path().extension() != ".sql" && e.path().extension() != ".out")
            fs::copy(e.path(), fs::path(dir.path()) / e.path().filename(), fs::copy_options::recursive);
    std::string logon = "golden/golden@MEMORY";
    if (script.rfind("-- logon: ", 0) == 0) logon = script.substr(10, script.find('\n') - 10);
    CliResult r = RunCli({logon, fs::path(sql).filename().string()}, {}, dir.path(),
                         {"TARVEX_SANDBOX_DIR=" + dir.path() + "/sandbox", "TZ=UTC",
                          std::string("TARVEX_OCI_LIB=") + TVX_OCI_STANDIN});
    std::string actual = std::regex_replace(r.out + "[exit " + std::to_string(r.status) + "]\n" + r.err,
                                            std::regex("SQLite [0-9]+(\\.[0-9]+)*"), "SQLite <version>");
    EXPECT_EQ(actual, expectedThroughClient(ReadFile((kGoldenDir / (GetParam() + ".out")).string())));
}

// "users" is left out: the sandbox reports some privilege errors without a position, while
// through a client every failed statement has one (0 at least), which the console marks.
INSTANTIATE_TEST_SUITE_P(Oci, GoldenThroughOracleClient,
                         ::testing::Values("dictionary", "errors", "plans_and_lobs", "sql_basics",
                                           "substitution_and_set"),
                         [](const auto& info) { return info.param; });

// Transcripts only a client shows (tests/data/golden_oci): what a real client adds to the sandbox
// behind it, such as CLOB offsets in UTF-16 units or column types the sandbox does not have. A
// script's "-- standin: NAME=TYPE,..." line tells the stand-in which columns to report as such.
const fs::path kClientGoldenDir = fs::path(TVX_TEST_DATA_DIR) / "golden_oci";

struct ClientGolden {
    std::string name;
    std::string savedFile;   // a file the script writes, to be byte for byte ...
    std::string sourceFile;  // ... the file it loaded
};

void PrintTo(const ClientGolden& g, std::ostream* os) { *os << g.name; }

class GoldenOnlyThroughOracleClient : public ::testing::TestWithParam<ClientGolden> {};

TEST_P(GoldenOnlyThroughOracleClient, TranscriptMatches)
{
    const ClientGolden& g = GetParam();
    TempDir dir;
    for (const auto& e : fs::directory_iterator(kClientGoldenDir))
        if (e.path().extension() != ".out")
            fs::copy(e.path(), fs::path(dir.path()) / e.path().filename());
    std::string script = ReadFile((kClientGoldenDir / (g.name + ".sql")).string());
    std::smatch types;
    std::string columnTypes;
    if (std::regex_search(script, types, std::regex("-- standin: ([^\n]*)"))) columnTypes = types[1];
    CliResult r = RunCli({"golden/golden@MEMORY", g.name + ".sql"}, {}, dir.path(),
                         {"TARVEX_SANDBOX_DIR=" + dir.path() + "/sandbox", "TZ=UTC",
                          std::string("TARVEX_OCI_LIB=") + TVX_OCI_STANDIN, "TVX_STANDIN_COLUMN_TYPES=" + columnTypes});
    std::string actual = std::regex_replace(r.out + "[exit " + std::to_string(r.status) + "]\n" + r.err,
                                            std::regex("SQLite [0-9]+(\\.[0-9]+)*"), "SQLite <version>");
    const fs::path expectedPath = kClientGoldenDir / (g.name + ".out");
    if (const char* update = std::getenv("TVX_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::ofstream(expectedPath, std::ios::binary) << actual;
        GTEST_SKIP() << "rewrote " << expectedPath;
    }
    EXPECT_EQ(actual, ReadFile(expectedPath.string()));
    if (!g.savedFile.empty()) {
        EXPECT_EQ(ReadFile(dir.path() + "/" + g.savedFile), ReadFile(dir.path() + "/" + g.sourceFile));
    }
}

INSTANTIATE_TEST_SUITE_P(Oci, GoldenOnlyThroughOracleClient,
                         ::testing::Values(ClientGolden{"clob_supplementary", "saved.txt", "emoji.txt"},
                                           ClientGolden{"column_types", "", ""}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tvx::testing
