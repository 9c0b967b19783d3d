// The golden transcripts again, with every database reached through the Oracle client driver:
// the stand-in client library serves each connect string from a sandbox of that name, so a
// script must print exactly what it prints on the sandbox directly. This runs the whole driver
// (logon, binds, fetching, LOBs, DBMS_OUTPUT, plans, errors) under the console runner.
#include <gtest/gtest.h>

#include <filesystem>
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
    EXPECT_EQ(actual, throughClient(ReadFile((kGoldenDir / (GetParam() + ".out")).string())));
}

// "users" is left out: the sandbox reports some privilege errors without a position, while
// through a client every failed statement has one (0 at least), which the console marks.
INSTANTIATE_TEST_SUITE_P(Oci, GoldenThroughOracleClient,
                         ::testing::Values("dictionary", "errors", "plans_and_lobs", "sql_basics",
                                           "substitution_and_set"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tvx::testing
