// tarvex-cli with a server that goes away in the middle of a query: the stand-in client library
// (serving a sandbox) drops the connection at the marked statement, as a dying server process
// looks to the Oracle client. The run reports it, goes on, and says the session is gone.
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "test_files.h"

namespace tvx::testing {
namespace {

CliResult runDropping(const TempDir& dir, const std::string& script, const std::string& marker, int afterRows)
{
    std::string sql = dir.file("s.sql", script);
    return RunCli({"scott/tiger@ORCL", sql}, {}, dir.path(),
                  {"TARVEX_SANDBOX_DIR=" + dir.path() + "/sandbox", std::string("TARVEX_OCI_LIB=") + TVX_OCI_STANDIN,
                   "TVX_STANDIN_DROP_ON=" + marker, "TVX_STANDIN_DROP_AFTER_ROWS=" + std::to_string(afterRows)});
}

// ORA-03113 for the call in progress, then ORA-03114 for the next statement, then the rest of
// the script.
void expectLossReportedAndRunGoingOn(const std::string& out)
{
    size_t lost = out.find("ORA-03113: end-of-file on communication channel");
    size_t gone = out.find("ORA-03114: not connected to ORACLE");
    size_t after = out.find("the run went on\n");
    ASSERT_NE(lost, std::string::npos) << out;
    ASSERT_NE(gone, std::string::npos) << out;
    ASSERT_NE(after, std::string::npos) << out;
    EXPECT_TRUE(lost < gone && gone < after) << out;
}

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(CliOci, AConnectionLostInTheMiddleOfAFetchIsReportedAndTheRunGoesOn)
{
    TempDir dir;
    CliResult r = runDropping(dir,
                              "select level as n from dual connect by level <= 2500;\n"
                              "select 'still here' as s from dual;\n"
                              "prompt the run went on\n",
                              "connect by", 1000);
    expectLossReportedAndRunGoingOn(r.out);
    EXPECT_EQ(count(r.out, "still here"), 1u) << r.out;  // the echoed statement only: it never ran
    EXPECT_EQ(count(r.out, "ORA-03113"), 1u) << r.out;
}

TEST(CliOci, AConnectionLostDuringACallIsReportedAndTheRunGoesOn)
{
    TempDir dir;
    CliResult r = runDropping(dir,
                              "create table t (a number);\n"
                              "insert into t values (1);\n"
                              "commit;\n"
                              "prompt the run went on\n",
                              "insert into t", 0);
    expectLossReportedAndRunGoingOn(r.out);
}

}  // namespace
}  // namespace tvx::testing
