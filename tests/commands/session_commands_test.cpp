// CONNECT, DISCONNECT and PASSWORD on the scripted server: the connect string split and the
// masked echo, logons handed to the host, and the password change through the host's handler.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "commands/console_commands.h"
#include "text/vx_str_utils.h"
#include "engine_fixture.h"

namespace tvx {
namespace {

using oracle::ConnectMode;
using oracle::DataKind;
using oracle::OracleError;
using testing::EngineTest;

bool ContainsIgnoringCase(const std::string& text, const std::string& part)
{
    return UpperAscii(text).find(UpperAscii(part)) != std::string::npos;
}

class SessionCommandTest : public EngineTest {
protected:
    // Every fragment written: "<colour> <size>[ bold] text", with " |" when it ends a paragraph.
    std::vector<std::string> shown() const
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < script.Output.size(); ++i) {
            const OutputFragment f = script.Output.fragment(i);
            const char* colour = f.color == clNavy     ? "navy"
                                 : f.color == clMaroon ? "maroon"
                                 : f.color == clRed    ? "red"
                                 : f.color == clBlack  ? "black"
                                                       : "other";
            out.push_back(std::string(colour) + " " + std::to_string(f.size) + ((f.styles & fsBold) ? " bold" : "") +
                          (f.newParagraph ? " | " : " ") + std::string(f.text));
        }
        return out;
    }
};

// --- CONNECT --------------------------------------------------------------------------------

struct ConnectCase {
    const char* script;
    const char* echo;  // what CONNECT writes of itself, spacer included
    const char* user;
    const char* password;
    const char* database;
    ConnectMode mode;
};

class ConnectDirectTest : public SessionCommandTest, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(ConnectDirectTest, LogsOnWithThePartsAndEchoesTheLineWithoutThePassword)
{
    const ConnectCase& c = GetParam();
    server->clearCalls();
    const std::string out = run(c.script);
    EXPECT_EQ(out, c.echo);
    EXPECT_FALSE(ContainsIgnoringCase(out, std::string("/") + c.password)) << out;

    const auto logons = server->calls("logon");
    ASSERT_EQ(logons.size(), 1u);
    EXPECT_EQ(logons[0].user, c.user);
    EXPECT_EQ(logons[0].password, c.password);
    EXPECT_EQ(logons[0].database, c.database);
    EXPECT_EQ(logons[0].mode, c.mode);
    EXPECT_TRUE(session.connected());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ConnectDirectTest,
    ::testing::Values(
        ConnectCase{"connect scott/tiger@fake", "SQL> connect scott/*****@fake\n\n", "SCOTT", "TIGER", "FAKE",
                    ConnectMode::Normal},
        ConnectCase{"CONN  Adams/Wood@Fake  as sysdba ", "SQL> CONN  Adams/*****@Fake  as sysdba\n\n", "ADAMS", "WOOD",
                    "FAKE", ConnectMode::SysDba},
        ConnectCase{"connect sys/secret@fake AS SysOper;", "SQL> connect sys/*****@fake AS SysOper;\n\n", "SYS", "SECRET",
                    "FAKE", ConnectMode::SysOper},
        ConnectCase{"connect scott/\"ti@g/er\"@fake", "SQL> connect scott/*****@fake\n\n", "SCOTT", "\"TI@G/ER\"",
                    "FAKE", ConnectMode::Normal},
        ConnectCase{"connect scott/ti   ger@fake", "SQL> connect scott/*****@fake\n\n", "SCOTT", "TI GER", "FAKE",
                    ConnectMode::Normal},
        ConnectCase{"connect blake/blake@fake", "SQL> connect blake/*****@fake\n\n", "BLAKE", "BLAKE", "FAKE",
                    ConnectMode::Normal},
        ConnectCase{"/* who */ connect scott/hidden@fake -- prod", "SQL> /* who */ connect scott/*****@fake -- prod\n\n",
                    "SCOTT", "HIDDEN", "FAKE", ConnectMode::Normal},
        ConnectCase{"-- as Blake\n\nconnect blake/cat@fake", "SQL> -- as Blake\n\nconnect blake/*****@fake\n\n", "BLAKE",
                    "CAT", "FAKE", ConnectMode::Normal},
        ConnectCase{"/* open\nstill a comment */ connect jones/steel@fake",
                    "SQL> /* open\nstill a comment */ connect jones/*****@fake\n\n", "JONES", "STEEL", "FAKE",
                    ConnectMode::Normal}));

TEST_F(SessionCommandTest, ConnectIsEchoedEvenWithEchoOffAndWithItsOwnPrompt)
{
    script.Echo = false;
    script.SetInvitation("scott@fake>");
    EXPECT_EQ(run("connect scott/tiger@fake"), "scott@fake> connect scott/*****@fake\n\n");
}

TEST_F(SessionCommandTest, StatementsRunOnTheNewConnection)
{
    server->on("select user from dual").returns({{"USER", DataKind::String}}, {{"ADAMS"}});
    script.Echo = false;
    script.FeedBack = false;
    EXPECT_EQ(run("connect adams/wood@fake\nselect user from dual;"),
              "SQL> connect adams/*****@fake\n\n\nUSER \n-----\nADAMS\n\n\n");
    const auto executes = server->calls("execute");
    ASSERT_FALSE(executes.empty());
    EXPECT_EQ(executes.back().user, "ADAMS");
}

TEST_F(SessionCommandTest, FailedConnectWritesTheServerMessageAndTheRunGoesOn)
{
    server->failNextLogon(OracleError::ora(1017, "invalid username/password; logon denied"));
    EXPECT_EQ(run("connect scott/wrong@fake\nprompt next"),
              "SQL> connect scott/*****@fake\n\nORA-01017: invalid username/password; logon denied\nSQL> prompt next\nNEXT\n");
    EXPECT_FALSE(session.connected());
    EXPECT_EQ(session.LogonPassword, "WRONG");
}

TEST_F(SessionCommandTest, ConnectEchoAndErrorLinesHaveTheirColours)
{
    server->failNextLogon(OracleError::ora(1017, "invalid username/password; logon denied"));
    run("connect scott/wrong@fake");
    EXPECT_EQ(shown(), (std::vector<std::string>{"maroon 10 bold SQL> ", "black 10 bold | connect scott/*****@fake",
                                                 "black 4 \r\n",
                                                 "red 10 | ORA-01017: invalid username/password; logon denied"}));
}

struct IncompleteCase {
    const char* script;
    const char* user;
    const char* password;
    const char* database;
    ConnectMode mode;
};

class ConnectIncompleteTest : public SessionCommandTest, public ::testing::WithParamInterface<IncompleteCase> {};

TEST_P(ConnectIncompleteTest, HandsTheSessionToTheHostWithThePartsSet)
{
    const IncompleteCase& c = GetParam();
    int calls = 0;
    events.onLogon = [&](LogonRequest& r) {
        ++calls;
        const oracle::Session& s = r.session;
        EXPECT_EQ(&s, &session);
        EXPECT_EQ(s.LogonUsername, c.user);
        EXPECT_EQ(s.LogonPassword, c.password);
        EXPECT_EQ(s.LogonDatabase, c.database);
        EXPECT_EQ(s.ConnectAs, c.mode);
        return HostAnswer::Done;
    };
    server->clearCalls();
    EXPECT_EQ(run(c.script), "");
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(server->calls("logon").empty());
}

INSTANTIATE_TEST_SUITE_P(Forms, ConnectIncompleteTest,
                         ::testing::Values(IncompleteCase{"connect scott", "SCOTT", "", "", ConnectMode::Normal},
                                           IncompleteCase{"connect", "", "", "", ConnectMode::Normal},
                                           IncompleteCase{"conn scott/tiger", "SCOTT", "TIGER", "", ConnectMode::Normal},
                                           IncompleteCase{"conn @fake", "", "", "FAKE", ConnectMode::Normal},
                                           IncompleteCase{"connect sys as sysdba", "SYS", "", "", ConnectMode::SysDba},
                                           // AS needs a blank on both sides.
                                           IncompleteCase{"connect sys/x as", "SYS", "X AS", "", ConnectMode::Normal}));

TEST_F(SessionCommandTest, IncompleteConnectWithoutAHostHandlerOnlySetsTheParts)
{
    server->clearCalls();
    EXPECT_EQ(run("connect blake"), "");
    EXPECT_EQ(session.LogonUsername, "BLAKE");
    EXPECT_EQ(session.LogonPassword, "");
    EXPECT_TRUE(server->calls("logon").empty());
    EXPECT_TRUE(session.connected());
}

// --- DISCONNECT -----------------------------------------------------------------------------

TEST_F(SessionCommandTest, DisconnectLogsOffAndKeepsTheLogonParts)
{
    server->clearCalls();
    EXPECT_EQ(run("disconnect now"), "SQL> disconnect now\nОтключение\n");
    EXPECT_FALSE(session.connected());
    EXPECT_EQ(server->calls("logoff").size(), 1u);
    EXPECT_EQ(session.LogonUsername, "SCOTT");

    EXPECT_EQ(shown().back(), "navy 10 | Отключение");

    const std::string out = run("select 1 from dual;");
    EXPECT_NE(out.find("ORA-03114"), std::string::npos) << out;
}

// --- PASSWORD -------------------------------------------------------------------------------

class PasswordTest : public SessionCommandTest {
protected:
    // A host handler that returns the given passwords and records the user name it was given.
    void answer(std::string oldPassword, std::string password)
    {
        events.onPasswordChange = [this, oldPassword, password](PasswordChangeRequest& r) {
            EXPECT_TRUE(r.oldPassword.empty());
            EXPECT_TRUE(r.newPassword.empty());
            askedFor = r.user;
            r.oldPassword = oldPassword;
            r.newPassword = password;
            return HostAnswer::Done;
        };
    }

    std::string askedFor = "<not asked>";
};

TEST_F(PasswordTest, AHostThatDoesNotAnswerCancels)
{
    server->clearCalls();
    EXPECT_EQ(run("password"), "SQL> password\nПароль не изменён.\n");
    EXPECT_TRUE(server->executedSql().empty());
}

TEST_F(PasswordTest, CancelledByTheHost)
{
    events.onPasswordChange = [](PasswordChangeRequest&) { return HostAnswer::Cancelled; };
    server->clearCalls();
    EXPECT_EQ(run("passw scott"), "SQL> passw scott\nПароль не изменён.\n");
    EXPECT_TRUE(server->executedSql().empty());
}

TEST_F(PasswordTest, NewPasswordAloneIsSetByAlterUserWithTheCaseAsTyped)
{
    answer("", "New Pw1");
    server->on("ALTER USER SCOTT IDENTIFIED BY \"New Pw1\"").completes(43);
    EXPECT_EQ(run("password scott"), "SQL> password scott\nПароль изменён.\n");
    EXPECT_EQ(shown().back(), "navy 10 | Пароль изменён.");
    EXPECT_EQ(askedFor, "SCOTT");
    EXPECT_EQ(server->executedSql().back(), "ALTER USER SCOTT IDENTIFIED BY \"New Pw1\"");
}

TEST_F(PasswordTest, QuotedUserNameIsKept)
{
    answer("", "x");
    server->on("ALTER USER \"AB$1\" IDENTIFIED BY \"x\"").completes(43);
    EXPECT_EQ(run("password \"ab$1\""), "SQL> password \"ab$1\"\nПароль изменён.\n");
}

TEST_F(PasswordTest, OldPasswordGoesThroughThePasswordChangeCall)
{
    answer("lion", "tiger");
    server->clearCalls();
    EXPECT_EQ(run("password jones"), "SQL> password jones\nПароль изменён.\n");
    const auto changes = server->calls("change_password");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].user, "JONES");
    EXPECT_EQ(changes[0].password, "lion");
    EXPECT_EQ(changes[0].newPassword, "tiger");
    EXPECT_TRUE(server->executedSql().empty());
}

TEST_F(PasswordTest, FailedPasswordChangeCallNamesTheUserAndTheReason)
{
    answer("lion", "tiger");
    server->failNext("change_password", OracleError::ora(28008, "invalid old password"));
    EXPECT_EQ(run("password jones"),
              "SQL> password jones\n"
              "Ошибка изменения пароля пользователя JONES\n"
              "ORA-28008: invalid old password\n"
              "Пароль пользователя не изменён.\n");
}

TEST_F(PasswordTest, ServerRejectingAlterUser)
{
    answer("", "x");
    server->on("ALTER USER NOBODY IDENTIFIED BY \"x\"").fails(1918, "user 'NOBODY' does not exist");
    EXPECT_EQ(run("password nobody"),
              "SQL> password nobody\nORA-01918: user 'NOBODY' does not exist\nПароль пользователя не изменён.\n");
    const auto lines = shown();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "red 10 | ORA-01918: user 'NOBODY' does not exist");
    EXPECT_EQ(lines[3], "navy 10 | Пароль пользователя не изменён.");
}

TEST_F(PasswordTest, HandlerErrorIsReported)
{
    events.onPasswordChange = [](PasswordChangeRequest&) -> HostAnswer { throw std::runtime_error("dialog failed"); };
    EXPECT_EQ(run("password"), "SQL> password\ndialog failed\nПароль пользователя не изменён.\n");
}

struct RejectedCase {
    const char* command;
    const char* password;
    const char* message;
};

class PasswordRejectedTest : public PasswordTest, public ::testing::WithParamInterface<RejectedCase> {};

TEST_P(PasswordRejectedTest, NothingReachesTheServer)
{
    const RejectedCase& c = GetParam();
    answer("", c.password);
    server->clearCalls();
    EXPECT_EQ(run(c.command), std::string("SQL> ") + c.command + "\n" + c.message + "\nПароль пользователя не изменён.\n");
    EXPECT_TRUE(server->executedSql().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Names, PasswordRejectedTest,
    ::testing::Values(RejectedCase{"password", "x", "Не указано имя пользователя"},
                      RejectedCase{"password 1abc", "x", "Недопустимое имя пользователя: 1ABC"},
                      RejectedCase{"password a-b", "x", "Недопустимое имя пользователя: A-B"},
                      RejectedCase{"password scott;drop", "x", "Недопустимое имя пользователя: SCOTT;DROP"},
                      RejectedCase{"password \"my user\"", "x", "Недопустимое имя пользователя: \"MY"},
                      RejectedCase{"password \"\"", "x", "Недопустимое имя пользователя: \"\""},
                      RejectedCase{"password scott", "x\" account unlock --", "Пароль не может содержать символ \""}));

}  // namespace
}  // namespace tvx
