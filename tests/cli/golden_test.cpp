// Golden transcripts: each tests/data/golden/NAME.sql runs through tarvex-cli on a fresh
// in-memory sandbox and must print exactly NAME.out. Set TVX_UPDATE_GOLDEN=1 to rewrite the
// expected files after checking the new output by eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "cli_runner.h"

namespace tvx::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kGoldenDir = fs::path(TVX_TEST_DATA_DIR) / "golden";

std::vector<std::string> goldenNames()
{
    std::vector<std::string> names;
    std::error_code ec;  // a missing folder gives no names; GoldenFolder then fails
    for (const auto& e : fs::directory_iterator(kGoldenDir, ec))
        if (e.path().extension() == ".sql") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The first line of the script may name the logon: "-- logon: user/password@SANDBOX:MEMORY".
std::string logonOf(const std::string& script)
{
    const std::string tag = "-- logon: ";
    if (script.rfind(tag, 0) != 0) return "golden/golden@SANDBOX:MEMORY";
    return script.substr(tag.size(), script.find('\n') - tag.size());
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, TranscriptMatches)
{
    const fs::path sql = kGoldenDir / (GetParam() + ".sql");
    const fs::path expectedPath = kGoldenDir / (GetParam() + ".out");
    fs::path sandbox = fs::temp_directory_path() / ("tvx-golden-" + std::to_string(::getpid()) + "-" + GetParam());
    fs::remove_all(sandbox);
    fs::create_directories(sandbox);
    std::string script = readFile(sql);
    CliResult r = RunCli({logonOf(script), sql.filename().string()}, {}, kGoldenDir.string(),
                         {"TARVEX_SANDBOX_DIR=" + sandbox.string(), "TZ=UTC"});
    fs::remove_all(sandbox);
    // The banner names the SQLite library's version, which is the machine's, not the program's.
    std::string actual = std::regex_replace(r.out + "[exit " + std::to_string(r.status) + "]\n" + r.err,
                                            std::regex("SQLite [0-9]+(\\.[0-9]+)*"), "SQLite <version>");
    if (const char* update = std::getenv("TVX_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::ofstream(expectedPath, std::ios::binary) << actual;
        GTEST_SKIP() << "rewrote " << expectedPath;
    }
    ASSERT_TRUE(fs::exists(expectedPath)) << "no expected output " << expectedPath;
    EXPECT_EQ(actual, readFile(expectedPath));
}

INSTANTIATE_TEST_SUITE_P(Sandbox, Golden, ::testing::ValuesIn(goldenNames()),
                         [](const auto& info) { return info.param; });

// A missing or emptied folder must fail, not pass with nothing compared.
TEST(GoldenFolder, HoldsTranscripts)
{
    ASSERT_TRUE(fs::is_directory(kGoldenDir)) << kGoldenDir;
    EXPECT_FALSE(goldenNames().empty()) << "no .sql in " << kGoldenDir;
}

}  // namespace
}  // namespace tvx::testing
