// Logon, password changes and the session's own calls.
#include "fake_fixture.h"

namespace tvx::oracle::fake::fake_test {
namespace {

class FakeLogonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.addUser("SCOTT", "TIGER");
        server.addUser("LOCKED", "PW");
        server.lockUser("LOCKED");
        server.addUser("OLD", "PW");
        server.expirePassword("OLD");
    }

    FakeServer server{"FAKE"};
};

TEST_F(FakeLogonTest, ChecksUsersAsTheServerDoes)
{
    struct Case {
        const char* user;
        const char* password;
        const char* database;
        int code;  // 0: logged on
    };
    const Case cases[] = {
        {"SCOTT", "TIGER", "FAKE", 0},
        {"scott", "tiger", "fake", 0},
        {"SCOTT", "TIGER", "", 0},
        {"\"SCOTT\"", "\"TIGER\"", "FAKE", 0},
        {"\"scott\"", "TIGER", "FAKE", kOraInvalidLogon},
        {"SCOTT", "LION", "FAKE", kOraInvalidLogon},
        {"NOBODY", "TIGER", "FAKE", kOraInvalidLogon},
        {"SCOTT", "", "FAKE", 1005},
        {"LOCKED", "PW", "FAKE", kOraAccountLocked},
        {"LOCKED", "WRONG", "FAKE", kOraInvalidLogon},
        {"OLD", "PW", "FAKE", kOraPasswordExpired},
        {"SCOTT", "TIGER", "ORCL", 12154},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password + "@" + c.database);
        LogonRequest request{c.user, c.password, c.database};
        if (c.code == 0)
            EXPECT_NE(server.logOn(request).connection, nullptr);
        else
            EXPECT_EQ(oracleErrorOf([&] { server.logOn(request); }).code(), c.code);
    }
}

TEST_F(FakeLogonTest, PasswordsCanBeCaseSensitive)
{
    server.setCaseSensitivePasswords(true);
    EXPECT_EQ(oracleErrorOf([&] { server.logOn({"SCOTT", "tiger", "FAKE"}); }).code(), kOraInvalidLogon);
    EXPECT_NO_THROW(server.logOn({"SCOTT", "TIGER", "FAKE"}));
}

TEST(FakeLogon, WithoutUsersEveryoneLogsOn)
{
    FakeServer server("fake");
    EXPECT_TRUE(server.serves("FAKE"));
    EXPECT_FALSE(server.serves("SANDBOX"));
    EXPECT_EQ(server.serviceNames(), std::vector<std::string>{"fake"});
    EXPECT_NE(server.logOn({"ANYONE", "", "Fake", ConnectMode::SysDba}).connection, nullptr);
}

TEST_F(FakeLogonTest, ExpiredPasswordIsChangedOnTheWayIn)
{
    LogonResult result = server.logOnChangingPassword({"OLD", "PW", "FAKE"}, "NEW");
    EXPECT_NE(result.connection, nullptr);
    EXPECT_EQ(server.password("old"), "NEW");
    EXPECT_NO_THROW(server.logOn({"OLD", "NEW", "FAKE"}));
    EXPECT_EQ(oracleErrorOf([&] { server.logOnChangingPassword({"SCOTT", "TIGER", "FAKE"}, ""); }).code(), 988);
    EXPECT_EQ(oracleErrorOf([&] { server.logOnChangingPassword({"SCOTT", "LION", "FAKE"}, "X"); }).code(),
              kOraInvalidLogon);

    std::vector<Call> calls = server.calls("logon_change_password");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].user, "OLD");
    EXPECT_EQ(calls[0].password, "PW");
    EXPECT_EQ(calls[0].newPassword, "NEW");
    EXPECT_EQ(calls[0].session, 1);
    EXPECT_EQ(calls[1].session, 0) << "a refused logon has no session";
}

TEST_F(FakeLogonTest, InjectedLogonFailureHitsOnceAndWarningsStay)
{
    server.failNextLogon(OracleError::ora(kOraPasswordExpired, "the password has expired"));
    server.warnOnLogon(OracleError::ora(kOraPasswordWillExpire, "the password will expire within 7 days"));
    OracleError e = oracleErrorOf([&] { server.logOn({"SCOTT", "TIGER", "FAKE"}); });
    EXPECT_EQ(e.message(), "ORA-28001: the password has expired");

    for (int i = 0; i < 2; ++i) {
        LogonResult result = server.logOn({"SCOTT", "TIGER", "FAKE"});
        ASSERT_TRUE(result.warning.has_value());
        EXPECT_EQ(result.warning->code(), kOraPasswordWillExpire);
    }
    server.clearLogonWarning();
    EXPECT_FALSE(server.logOn({"SCOTT", "TIGER", "FAKE"}).warning.has_value());
}

TEST_F(FakeLogonTest, LogonIsLoggedWithWhatWasGiven)
{
    server.logOn({"SCOTT", "TIGER", "fake", ConnectMode::SysOper});
    std::vector<Call> calls = server.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].what, "logon");
    EXPECT_EQ(calls[0].user, "SCOTT");
    EXPECT_EQ(calls[0].password, "TIGER");
    EXPECT_EQ(calls[0].database, "fake");
    EXPECT_EQ(calls[0].mode, ConnectMode::SysOper);
    EXPECT_EQ(calls[0].session, 1);
}

TEST_F(FakeLogonTest, ChangePasswordIsLoggedAndChecked)
{
    auto connection = server.logOn({"SCOTT", "TIGER", "FAKE"}).connection;
    connection->changePassword("SCOTT", "tiger", "LION");
    EXPECT_EQ(server.password("SCOTT"), "LION");
    EXPECT_EQ(oracleErrorOf([&] { connection->changePassword("SCOTT", "TIGER", "X"); }).code(), 28008);
    EXPECT_EQ(oracleErrorOf([&] { connection->changePassword("GHOST", "A", "B"); }).message(),
              "ORA-01918: user 'GHOST' does not exist");
    EXPECT_EQ(oracleErrorOf([&] { connection->changePassword("SCOTT", "LION", ""); }).code(), 988);

    std::vector<Call> calls = server.calls("change_password");
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].user, "SCOTT");
    EXPECT_EQ(calls[0].password, "tiger");
    EXPECT_EQ(calls[0].newPassword, "LION");
}

TEST_F(FakeServerTest, SessionsHaveNumbersAuditIdsAndTheBanner)
{
    auto second = connect();
    EXPECT_EQ(connection->auditSessionId(), "101");
    EXPECT_EQ(second->auditSessionId(), "102");
    EXPECT_EQ(connection->versionBanner(), "Oracle Database 10g Enterprise Edition Release 10.2.0.4.0 - Production");
    server->setAuditSessionId("4711");
    server->setBanner("Oracle9i Enterprise Edition Release 9.2.0.1.0 - Production");
    EXPECT_EQ(second->auditSessionId(), "4711");
    EXPECT_EQ(second->versionBanner(), "Oracle9i Enterprise Edition Release 9.2.0.1.0 - Production");
    std::vector<Call> audits = server->calls("audit_session_id");
    ASSERT_EQ(audits.size(), 3u);
    EXPECT_EQ(audits[1].session, 2);
}

TEST_F(FakeServerTest, DbmsOutputLinesAreKeptOnlyWhenEnabled)
{
    server->on("BEGIN p; END;").completes(34, 1).dbmsOutput({"a", "b"});
    std::string line;
    run(*connection, "BEGIN p; END;");
    EXPECT_FALSE(connection->getDbmsOutputLine(line));

    connection->enableDbmsOutput(20000);
    run(*connection, "BEGIN p; END;");
    run(*connection, "BEGIN p; END;");
    std::vector<std::string> lines;
    while (connection->getDbmsOutputLine(line))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "a", "b"}));

    std::vector<Call> enables = server->calls("enable_dbms_output");
    ASSERT_EQ(enables.size(), 1u);
    EXPECT_EQ(enables[0].number, 20000);
}

TEST_F(FakeServerTest, QueuedFailureHitsTheNextCallOfItsKindOnce)
{
    server->on("SELECT a").returns({{"A"}}, {{"1"}});
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    std::string line;
    const Case cases[] = {
        {"commit", [&] { connection->commit(); }},
        {"rollback", [&] { connection->rollback(); }},
        {"version_banner", [&] { connection->versionBanner(); }},
        {"audit_session_id", [&] { connection->auditSessionId(); }},
        {"create_lob", [&] { connection->createLob(LobKind::Clob); }},
        {"enable_dbms_output", [&] { connection->enableDbmsOutput(1000); }},
        {"get_dbms_output_line", [&] { connection->getDbmsOutputLine(line); }},
        {"change_password", [&] { connection->changePassword("SCOTT", "TIGER", "TIGER"); }},
        {"execute", [&] { run(*connection, "SELECT a"); }},
        {"fetch", [&] { run(*connection, "SELECT a"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server->failNext(c.what, OracleError::ora(3135, "connection lost contact"));
        EXPECT_EQ(oracleErrorOf(c.call).code(), 3135);
        EXPECT_NO_THROW(c.call());
    }
}

TEST_F(FakeServerTest, LoggedOffSessionRefusesCalls)
{
    server->on("SELECT a").returns({{"A"}}, {{"1"}});
    auto statement = connection->newStatement();
    EXPECT_EQ(server->openSessions(), 1);
    connection->logOff();
    connection->logOff();
    EXPECT_EQ(server->openSessions(), 0);
    EXPECT_EQ(server->calls("logoff").size(), 1u);
    std::vector<BindVariable> none;
    EXPECT_EQ(oracleErrorOf([&] { statement->execute("SELECT a", none); }).code(), kOraNotConnected);
    EXPECT_EQ(oracleErrorOf([&] { connection->commit(); }).code(), kOraNotConnected);
}

TEST_F(FakeServerTest, DroppedSessionReportsTheLostConnectionThenNotConnected)
{
    server->on("SELECT a").returns({{"A"}}, {{"1"}});
    auto other = connect();
    server->disconnectAll();
    EXPECT_TRUE(connection->alive()) << "the client learns of it at its next call";
    EXPECT_EQ(oracleErrorOf([&] { run(*connection, "SELECT a"); }).code(), 3113);
    EXPECT_FALSE(connection->alive());
    EXPECT_EQ(oracleErrorOf([&] { run(*connection, "SELECT a"); }).code(), kOraNotConnected);
    EXPECT_EQ(oracleErrorOf([&] { other->commit(); }).code(), 3113);
    EXPECT_NO_THROW(run(*connect(), "SELECT a")) << "new sessions are not affected";
}

}  // namespace
}  // namespace tvx::oracle::fake::fake_test
