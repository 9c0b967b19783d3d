// tarvex-cli from the outside: arguments, input, formats and exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli_runner.h"

namespace tvx::testing {
namespace {

namespace fs = std::filesystem;

class Cli : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("tvx-cli-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string file(const std::string& name, const std::string& content)
    {
        std::ofstream(dir / name, std::ios::binary) << content;
        return (dir / name).string();
    }
    std::vector<std::string> env() const { return {"TARVEX_SANDBOX_DIR=" + (dir / "sandbox").string()}; }
    fs::path dir;
};

TEST_F(Cli, HelpAndBadArguments)
{
    CliResult help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: tarvex-cli"), std::string::npos);

    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--bogus"}, "tarvex-cli: unknown option '--bogus' (see --help)\n"},
        {{"--format", "pdf"}, "tarvex-cli: unknown format 'pdf' (text, rtf or html)\n"},
        {{"--max-rows", "ten"}, "tarvex-cli: --max-rows expects a whole number of at least -1, not 'ten'\n"},
        {{"-o"}, "tarvex-cli: -o needs a value\n"},
    };
    for (const Case& c : cases) {
        CliResult r = RunCli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.message);
        EXPECT_TRUE(r.out.empty());
    }
    CliResult missing = RunCli({(dir / "missing.sql").string()});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("missing.sql"), std::string::npos);
    EXPECT_EQ(missing.err.find('\n'), missing.err.size() - 1);  // one line
}

TEST_F(Cli, RunsScriptsFromFilesAndStandardInput)
{
    std::string a = file("a.sql", "prompt one\n");
    std::string b = file("b.sql", "set echo off\nprompt two\n");
    CliResult r = RunCli({a, "@" + b});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "SQL> prompt one\none\nSQL> set echo off\nECHO OFF\ntwo\n");

    CliResult in = RunCli({}, "prompt from_stdin\n");
    EXPECT_EQ(in.status, 0);
    EXPECT_EQ(in.out, "SQL> prompt from_stdin\nfrom_stdin\n");
}

TEST_F(Cli, AsSysdbaMayFollowTheLogonAsSeparateWords)
{
    const std::string script = file("who.sql", "set echo off\nshow user\n");
    CliResult r = RunCli({"sys/manager@SANDBOX:WHO", "as", "sysdba", script}, "", "", env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Пользователь \"SYS\"\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Не удалось открыть"), std::string::npos) << r.out;
}

TEST_F(Cli, FormatsAndOutputFile)
{
    std::string s = file("s.sql", "prompt {rtf}\n");
    CliResult rtf = RunCli({"--format", "rtf", s});
    EXPECT_EQ(rtf.out.rfind("{\\rtf\\ansi {\\colortbl", 0), 0u);
    EXPECT_NE(rtf.out.find("\\{rtf\\}"), std::string::npos);
    EXPECT_EQ(rtf.out.back(), '}');

    CliResult html = RunCli({"--format", "html", s});
    EXPECT_NE(html.out.find("<pre"), std::string::npos);
    EXPECT_NE(html.out.find("{rtf}"), std::string::npos);

    fs::path out = dir / "out.txt";
    CliResult r = RunCli({"-o", out.string(), s});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.empty());
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "SQL> prompt {rtf}\n{rtf}\n");
}

TEST_F(Cli, ExitStatusReflectsFailedStatements)
{
    std::string s = file("s.sql", "select 1 from dual;\nprompt still_runs\n");
    CliResult r = RunCli({s});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("ORA-03114: not connected to ORACLE"), std::string::npos);
    EXPECT_NE(r.out.find("still_runs"), std::string::npos);
}

TEST_F(Cli, ALogonWithoutAnOracleClientSaysWhatToInstall)
{
    std::string s = file("s.sql", "prompt after\n");
    auto vars = env();
    vars.push_back("TARVEX_OCI_LIB=" + (dir / "no-client-here").string());
    CliResult r = RunCli({"scott/tiger@ORCL", s}, {}, {}, vars);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Cannot load the Oracle client library"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Instant Client"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("TARVEX_OCI_LIB"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("after"), std::string::npos);
}

TEST_F(Cli, AnOracleDatabaseIsReachedThroughTheClientLibrary)
{
    std::string s = file("s.sql", "select 6 * 7 as answer from dual;\n");
    auto vars = env();
    vars.push_back(std::string("TARVEX_OCI_LIB=") + TVX_OCI_STANDIN);
    CliResult r = RunCli({"scott/tiger@ORCL", s}, {}, {}, vars);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("42"), std::string::npos) << r.out;
}

TEST_F(Cli, BadInputDoesNotStopTheRun)
{
    std::string binary = file("bin.sql", std::string("prompt a\0b\n", 11));
    std::string longLine = file("long.sql", "prompt " + std::string(10 << 20, 'x') + "\nprompt after_long\n");
    std::string main = file("main.sql",
                            "@bin\n"
                            "@" + longLine + "\n"
                            "select 'unterminated from dual;\n"
                            "/* never closed\n"
                            "prompt hidden\n");
    CliResult r = RunCli({main}, {}, dir.string());
    EXPECT_EQ(r.status, 1);  // the unterminated statement is sent and fails: not connected
    EXPECT_NE(r.out.find("не является текстовым"), std::string::npos) << r.out.substr(0, 400);
    EXPECT_NE(r.out.find("after_long"), std::string::npos);
    EXPECT_EQ(r.out.find("hidden\n"), std::string::npos);
}

TEST_F(Cli, CtrlCStopsTheStatementAndTheRun)
{
    std::string s = file("long.sql",
                         "set timing off\n"
                         "prompt started\n"
                         "select count(*) from (with recursive n(i) as (select 1 from dual union all "
                         "select i + 1 from n where i < 2000000000) select i from n);\n"
                         "prompt not_reached\n");
    CliResult r = RunCli({"u/p@SANDBOX:MEMORY", s}, {}, {}, env(), "started");
    EXPECT_EQ(r.status, 130);
    EXPECT_NE(r.out.find("ORA-01013"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Выполнение остановлено пользователем (Ctrl+C)"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("not_reached"), std::string::npos);
}

TEST_F(Cli, AnIncompleteConnectWithoutATerminalSaysWhy)
{
    std::string s = file("c.sql", "connect scott\nprompt goes_on\n");
    CliResult r = RunCli({s}, {}, {}, env());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("SQL> CONNECT SCOTT/*****@;\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("требует терминала"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Ошибка соединения\nSQL> prompt goes_on\ngoes_on\n"), std::string::npos) << r.out;
}

TEST_F(Cli, FailedConsoleCommandsMakeTheStatusOne)
{
    const char* scripts[] = {"@nosuch.sql\n", "lob frob x\n", "spool /nonexistent-dir/out.lst\nprompt x\n",
                             "extract ddl procedure p in file /nonexistent-dir/p.sql\n"};
    for (const char* text : scripts) {
        CliResult r = RunCli({"u/p@SANDBOX:MEMORY", file("s.sql", text)}, {}, {}, env());
        EXPECT_EQ(r.status, 1) << text << r.out;
    }
}

TEST_F(Cli, OutputThatCannotBeWrittenIsSaidAndEndsWithTwo)
{
    std::string s = file("s.sql", "select level from dual connect by level <= 20000;\n");
    CliResult r = RunCli({"-o", "/dev/full", "u/p@SANDBOX:MEMORY", s}, {}, {}, env());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tarvex-cli: cannot write /dev/full\n");
}

TEST_F(Cli, APasswordCanComeFromTheEnvironmentOrStandardInput)
{
    std::string s = file("s.sql", "select user from dual;\n");
    auto vars = env();
    RunCli({"u/Secret1@SANDBOX:FILEDB", file("init.sql", "prompt created\n")}, {}, {}, vars);
    vars.push_back("TARVEX_PASSWORD=Secret1");
    CliResult fromEnv = RunCli({"u@SANDBOX:FILEDB", s}, {}, {}, vars);
    EXPECT_EQ(fromEnv.status, 0) << fromEnv.out;
    CliResult fromStdin = RunCli({"--password-stdin", "u@SANDBOX:FILEDB", s}, "Secret1\n", {}, env());
    EXPECT_EQ(fromStdin.status, 0) << fromStdin.out;
    CliResult wrong = RunCli({"--password-stdin", "u@SANDBOX:FILEDB", s}, "nope\n", {}, env());
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.out.find("ORA-01017"), std::string::npos) << wrong.out;
}

TEST_F(Cli, AcceptReadsStandardInputAndExitGivesTheStatus)
{
    std::string s = file("s.sql", "accept who prompt 'Name: '\nselect '&who' as name from dual;\nexit 5\n");
    CliResult r = RunCli({"u/p@SANDBOX:MEMORY", s}, "Alice\n", {}, env());
    EXPECT_EQ(r.status, 5);
    EXPECT_NE(r.out.find("\nAlice\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tvx::testing
