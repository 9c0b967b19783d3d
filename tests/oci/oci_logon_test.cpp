// Logon through the client library: modes, refusals, warnings, expired and changed passwords.
#include "oci_fixture.h"

namespace tvx::oracle::oci::test {
namespace {

TEST_F(OciTest, LogsOnInEachModeAndTheServerSeesTheMode)
{
    const std::pair<ConnectMode, const char*> modes[] = {
        {ConnectMode::Normal, "normal"}, {ConnectMode::SysDba, "sysdba"}, {ConnectMode::SysOper, "sysoper"}};
    server->addUser("SCOTT", "TIGER");
    for (auto [mode, name] : modes) {
        SCOPED_TRACE(name);
        server->clearCalls();
        session.ConnectAs = mode;
        session.logOn();
        EXPECT_TRUE(session.connected());
        auto logons = server->calls("logon");
        ASSERT_EQ(logons.size(), 1u);
        EXPECT_EQ(logons[0].mode, mode);
        EXPECT_EQ(logons[0].user, "SCOTT");
        EXPECT_EQ(logons[0].database, "ORCL");
        session.logOff();
        EXPECT_FALSE(session.connected());
    }
}

TEST_F(OciTest, RefusedLogonsCarryTheServersErrors)
{
    server->addUser("SCOTT", "TIGER");
    server->addUser("LOCKED", "X");
    server->lockUser("LOCKED");
    const std::tuple<const char*, const char*, const char*, int> cases[] = {
        {"SCOTT", "WRONG", "ORCL", 1017},
        {"LOCKED", "X", "ORCL", 28000},
        {"SCOTT", "TIGER", "NOSUCHDB", 12154},
    };
    for (auto [user, password, db, code] : cases) {
        SCOPED_TRACE(code);
        session.LogonUsername = user;
        session.LogonPassword = password;
        session.LogonDatabase = db;
        EXPECT_EQ(errorOf([&] { session.logOn(); }).code(), code);
        EXPECT_FALSE(session.connected());
    }
}

TEST_F(OciTest, LogonWarningsAreWarningsNotErrors)
{
    for (int code : {kOraPasswordWillExpire, kOraPasswordGrace}) {
        server->warnOnLogon(OracleError::ora(code, "the password will expire within 3 days"));
        logOn();
        ASSERT_TRUE(session.logonWarning().has_value());
        EXPECT_EQ(session.logonWarning()->code(), code);
        EXPECT_TRUE(session.connected());
        session.logOff();
    }
}

TEST_F(OciTest, AnExpiredPasswordFailsThenIsChangedOnTheWayIn)
{
    server->addUser("SCOTT", "TIGER");
    server->expirePassword("SCOTT");
    EXPECT_EQ(errorOf([&] { session.logOn(); }).code(), kOraPasswordExpired);
    session.logOnChangingPassword("LION");
    EXPECT_TRUE(session.connected());
    EXPECT_EQ(server->password("SCOTT"), "LION");
    EXPECT_EQ(session.LogonPassword, "LION");
}

TEST_F(OciTest, PasswordBannerAuditIdAndTransactionsReachTheServer)
{
    logOn();
    server->setBanner("Oracle Database 19c Enterprise Edition Release 19.0.0.0.0 - Production\nVersion 19.3.0.0.0");
    server->setAuditSessionId("424242");
    EXPECT_EQ(session.versionBanner(),
              "Oracle Database 19c Enterprise Edition Release 19.0.0.0.0 - Production\nVersion 19.3.0.0.0");
    EXPECT_EQ(session.auditSessionId(), "424242");
    session.commit();
    session.rollback();
    session.changePassword("PUMA");
    EXPECT_EQ(server->password("SCOTT"), "PUMA");
    EXPECT_EQ(server->calls("commit").size(), 1u);
    EXPECT_EQ(server->calls("rollback").size(), 1u);
}

TEST_F(OciTest, LoggingOffRollsBackWhatWasNotCommitted)
{
    logOn();
    session.logOff();
    std::vector<std::string> calls;
    for (const auto& c : server->calls()) calls.push_back(c.what);
    EXPECT_EQ(calls, (std::vector<std::string>{"logon", "rollback", "logoff"}));
}

TEST_F(OciTest, ConnectStringsInEveryFormReachTheServerUnchanged)
{
    for (const char* db : {"ORCLPDB1", "dbhost.example.com:1521/orclpdb1",
                           "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=dbhost)(PORT=1521))(CONNECT_DATA=(SERVICE_NAME=orcl)))"}) {
        SCOPED_TRACE(db);
        auto other = std::make_shared<fake::FakeServer>(db);
        std::shared_ptr<Driver> asDriver = other;
        Standin::get().use(&asDriver);
        session.LogonUsername = std::string("scott/tiger@") + db;
        session.logOn();
        ASSERT_EQ(other->calls("logon").size(), 1u);
        EXPECT_EQ(other->calls("logon")[0].database, db);
        EXPECT_EQ(other->calls("logon")[0].password, "tiger");
        session.logOff();
    }
}

}  // namespace
}  // namespace tvx::oracle::oci::test
