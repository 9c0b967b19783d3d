// Logon paths, users and their errors, sandbox files and bad input.
#include <filesystem>
#include <fstream>
#include <thread>

#include <sodium.h>
#include <sqlite3.h>

#include "sandbox_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

int logonError(Driver& d, const LogonRequest& r)
{
    try {
        d.logOn(r);
    } catch (const OracleError& e) {
        return e.code();
    }
    return 0;
}

TEST(SandboxNames, ServedNames)
{
    struct Case {
        const char* database;
        const char* name;
    };
    const Case cases[] = {{"SANDBOX", "DEFAULT"}, {"sandbox", "DEFAULT"}, {"Sandbox:test", "TEST"}, {"SANDBOX:MEMORY", "MEMORY"},
                          {"ORCL", ""},       {"SANDBOX:", ""},       {"SANDBOX:a/b", ""}};
    auto d = makeSandboxDriver();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.database);
        EXPECT_EQ(sandboxName(c.database), c.name);
        EXPECT_EQ(d->serves(c.database), *c.name != 0);
    }
}

class LogonTest : public SandboxTest {};

TEST_F(LogonTest, UsersAndLogonErrors)
{
    EXPECT_EQ(connection->versionBanner().find("Release 11.2.0.1.0") != std::string::npos, true);
    EXPECT_EQ(logonError(*driver, request("scott", "wrong")), kOraInvalidLogon);
    EXPECT_EQ(logonError(*driver, request("nobody", "tiger")), kOraInvalidLogon);
    EXPECT_EQ(logonError(*driver, request("SCOTT", "TIGER")), 0);  // passwords ignore letter case
    EXPECT_EQ(run("CREATE USER hr IDENTIFIED BY hrpw").result.functionCode, 19);
    EXPECT_EQ(logonError(*driver, request("hr", "hrpw")), 0);
    EXPECT_EQ(logonError(*driver, request("hr", "hrpw", "SANDBOX:MEMORY", ConnectMode::SysDba)), 1031);
    EXPECT_EQ(logonError(*driver, request("scott", "tiger", "SANDBOX:MEMORY", ConnectMode::SysDba)), 0);
    EXPECT_EQ(run("ALTER USER hr ACCOUNT LOCK").result.functionCode, 53);
    EXPECT_EQ(logonError(*driver, request("hr", "hrpw")), kOraAccountLocked);
    run("ALTER USER hr ACCOUNT UNLOCK");
    run("ALTER USER hr PASSWORD EXPIRE");
    EXPECT_EQ(logonError(*driver, request("hr", "hrpw")), kOraPasswordExpired);
    auto changed = driver->logOnChangingPassword(request("hr", "hrpw"), "newpw");
    ASSERT_TRUE(changed.connection);
    EXPECT_EQ(logonError(*driver, request("hr", "newpw")), 0);
    EXPECT_EQ(error("CREATE USER hr IDENTIFIED BY x").code(), 1920);
    auto hr = driver->logOn(request("hr", "newpw")).connection;
    try {
        run("CREATE USER other IDENTIFIED BY x", {}, hr.get());
        ADD_FAILURE() << "a user who did not create the sandbox created a user";
    } catch (const OracleError& e) {
        EXPECT_EQ(e.code(), 1031);
    }
}

// Every logon checks exactly one password and makes none, so that a missing user, a wrong
// password and a right one cost the same (the hashes are deliberately slow).
TEST_F(LogonTest, EveryLogonChecksOnePassword)
{
    struct Case {
        const char* user;
        const char* password;
        int error;
    };
    const Case cases[] = {{"scott", "tiger", 0}, {"scott", "wrong", kOraInvalidLogon}, {"nobody", "tiger", kOraInvalidLogon},
                          {"\"no\"\"body\"", "tiger", kOraInvalidLogon}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        unsigned long long made = passwordHashesMade(), checked = passwordHashesChecked();
        EXPECT_EQ(logonError(*driver, request(c.user, c.password)), c.error);
        EXPECT_EQ(passwordHashesChecked() - checked, 1u);
        EXPECT_EQ(passwordHashesMade() - made, 0u);
    }
}

// At the default cost no process pays for a decoy: it is built in.
TEST(PasswordHashCost, DefaultCostDecoyIsBuiltIn)
{
    unsigned long long made = passwordHashesMade();
    setPasswordHashCost(kDefaultPasswordHashOps, kDefaultPasswordHashMemory);
    std::string decoy = decoyPasswordHash();
    EXPECT_EQ(passwordHashesMade() - made, 0u);
    EXPECT_EQ(crypto_pwhash_str_needs_rehash(decoy.c_str(), kDefaultPasswordHashOps, kDefaultPasswordHashMemory), 0);
    usePasswordHashMinimumCost();
    decoy = decoyPasswordHash();
    EXPECT_EQ(crypto_pwhash_str_needs_rehash(decoy.c_str(), crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN), 0);
}

TEST_F(LogonTest, SchemasAreSeparate)
{
    run("CREATE USER hr IDENTIFIED BY hr");
    auto hr = driver->logOn(request("hr", "hr")).connection;
    run("CREATE TABLE t (x NUMBER)");
    run("INSERT INTO t VALUES (1)");
    run("COMMIT");
    run("CREATE TABLE t (y VARCHAR2(5))", {}, hr.get());
    run("INSERT INTO t VALUES ('hr')", {}, hr.get());
    run("COMMIT", {}, hr.get());
    EXPECT_EQ(value("SELECT x FROM t"), "1");
    EXPECT_EQ(value("SELECT y FROM hr.t"), "hr");
    EXPECT_EQ(error("SELECT * FROM scott.t", {}, hr.get()).code(), 942);
    run("GRANT SELECT ON t TO hr");
    EXPECT_EQ(run("SELECT * FROM scott.t", {}, hr.get()).rows[0][0], "1");
    EXPECT_EQ(value("SELECT COUNT(*) FROM dba_tab_columns WHERE table_name = 'T'"), "2");
    EXPECT_EQ(value("SELECT owner FROM dba_tab_columns WHERE column_name = 'Y'"), "HR");
    hr.reset();
    EXPECT_EQ(error("DROP USER hr").code(), 1922);
    EXPECT_EQ(run("DROP USER hr CASCADE").result.functionCode, 11);
    EXPECT_EQ(logonError(*driver, request("hr", "hr")), kOraInvalidLogon);
}

TEST_F(LogonTest, GrantsOpenOtherSchemas)
{
    run("CREATE USER hr IDENTIFIED BY hr");
    run("CREATE TABLE t (x NUMBER)");
    run("CREATE VIEW v AS SELECT x FROM t");
    run("INSERT INTO t VALUES (1)");
    run("COMMIT");
    auto hr = driver->logOn(request("hr", "hr")).connection;
    struct Step {
        const char* by;  // "scott" or "hr"
        const char* sql;
        int code;        // 0: runs
    };
    const Step steps[] = {
        {"hr", "SELECT x FROM scott.t", 942},
        {"hr", "INSERT INTO scott.t VALUES (2)", 942},
        {"scott", "GRANT SELECT ON t TO hr", 0},
        {"hr", "SELECT x FROM scott.t", 0},
        {"hr", "INSERT INTO scott.t VALUES (2)", 1031},
        {"hr", "UPDATE scott.t SET x = 3", 1031},
        {"hr", "SELECT x FROM scott.v", 942},
        {"scott", "GRANT INSERT, DELETE ON t TO hr", 0},
        {"scott", "GRANT SELECT ON v TO PUBLIC", 0},
        {"hr", "INSERT INTO scott.t VALUES (2)", 0},
        {"hr", "DELETE FROM scott.t WHERE x = 2", 0},
        {"hr", "SELECT x FROM scott.v", 0},
        {"hr", "COMMIT", 0},  // an open transaction keeps seeing the grants it began with
        {"scott", "REVOKE SELECT ON t FROM hr", 0},
        {"hr", "SELECT x FROM scott.t", 942},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.by) + ": " + s.sql);
        DriverConnection* c = std::string(s.by) == "hr" ? hr.get() : nullptr;
        if (s.code == 0) run(s.sql, {}, c);
        else EXPECT_EQ(error(s.sql, {}, c).code(), s.code);
    }
    OracleError e = error("SELECT x FROM scott.t", {}, hr.get());
    EXPECT_EQ(e.offset(), 20);  // at the table's name
}

TEST_F(LogonTest, StatementsOutliveTheirConnection)
{
    auto st = connection->newStatement();
    std::vector<BindVariable> none;
    st->execute("SELECT 1 FROM dual", none);
    connection->logOff();
    try {
        st->execute("SELECT 1 FROM dual", none);
        ADD_FAILURE();
    } catch (const OracleError& e) {
        EXPECT_EQ(e.code(), kOraNotConnected);
    }
    connection.reset();
    st->close();
    st.reset();
}

TEST_F(LogonTest, ChangePassword)
{
    connection->changePassword("SCOTT", "tiger", "lion");
    EXPECT_EQ(logonError(*driver, request("scott", "tiger")), kOraInvalidLogon);
    EXPECT_EQ(logonError(*driver, request("scott", "lion")), 0);
    try {
        connection->changePassword("SCOTT", "bad", "x");
        ADD_FAILURE();
    } catch (const OracleError& e) {
        EXPECT_EQ(e.code(), 28008);
    }
}

class FileSandboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        usePasswordHashMinimumCost();
        dir = std::filesystem::temp_directory_path() / ("tarvex-sandbox-test-" + std::to_string(::getpid()) + "-" +
                                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        setenv("TARVEX_SANDBOX_DIR", dir.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("TARVEX_SANDBOX_DIR");
        std::error_code ec;
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
};

TEST_F(FileSandboxTest, DataSurvivesLogons)
{
    auto d = makeSandboxDriver();
    {
        auto c = d->logOn(request("scott", "tiger", "SANDBOX")).connection;
        std::vector<BindVariable> none;
        c->newStatement()->execute("CREATE TABLE t (x NUMBER)", none);
        c->newStatement()->execute("INSERT INTO t VALUES (7)", none);
        c->commit();
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "DEFAULT.db"));
    auto c = d->logOn(request("scott", "tiger", "sandbox")).connection;
    std::vector<BindVariable> none;
    auto st = c->newStatement();
    st->execute("SELECT x FROM t", none);
    RowStore rs;
    rs.reset(1);
    st->fetch(rs, 10);
    ASSERT_EQ(rs.rowCount(), 1u);
    EXPECT_EQ(rs.text(0, 0), "7");
}

// A password stored at an earlier default cost (libsodium's interactive level, 64 MiB) still logs
// on: a hash carries its own cost.
TEST_F(FileSandboxTest, HashOfAnEarlierCostStillLogsOn)
{
    auto d = makeSandboxDriver();
    d->logOn(request("scott", "tiger", "SANDBOX:OLD")).connection.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "OLD.db").c_str(), &db), SQLITE_OK);
    // crypto_pwhash_str of "TARVEX-DECOY-PASSWORD" at m=65536 KiB, t=2
    const char* update = "UPDATE sbx_users SET password_hash = '$argon2id$v=19$m=65536,t=2,p=1$evVMNh4T2WoC7gWeGWTFug"
                         "$6H0TAbfIvDioJOIeluuNYTPIiACtqQqdBA6wZGrmvGo' WHERE username = 'SCOTT'";
    EXPECT_EQ(sqlite3_exec(db, update, nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_changes(db), 1);
    sqlite3_close(db);
    EXPECT_EQ(logonError(*d, request("scott", "tarvex-decoy-password", "SANDBOX:OLD")), 0);
    EXPECT_EQ(logonError(*d, request("scott", "tiger", "SANDBOX:OLD")), kOraInvalidLogon);
}

TEST_F(FileSandboxTest, LockedSandboxGivesResourceBusy)
{
    setenv("TARVEX_SANDBOX_BUSY_TIMEOUT", "100", 1);
    auto d = makeSandboxDriver();
    auto c = d->logOn(request("scott", "tiger", "SANDBOX:LOCKS")).connection;
    std::vector<BindVariable> none;
    auto st = c->newStatement();
    st->execute("CREATE TABLE t (x NUMBER)", none);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "LOCKS.SCOTT.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        st->execute("INSERT INTO t VALUES (2)", none);
        ADD_FAILURE() << "no error while another program writes";
    } catch (const OracleError& e) {
        EXPECT_EQ(e.code(), 54);
    }
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    c->rollback();
    st->execute("INSERT INTO t VALUES (3)", none);
    c->commit();
    st->execute("SELECT COUNT(*) FROM t", none);
    RowStore rs;
    rs.reset(1);
    st->fetch(rs, 10);
    EXPECT_EQ(rs.text(0, 0), "2");
    unsetenv("TARVEX_SANDBOX_BUSY_TIMEOUT");
}

// Sequence numbers live outside transactions: an open one holds up no other session, and a value
// handed out is never handed out again, not even after a rollback and a new start of the program.
TEST_F(FileSandboxTest, SequencesNeitherBlockNorRepeat)
{
    setenv("TARVEX_SANDBOX_BUSY_TIMEOUT", "100", 1);
    auto next = [](DriverConnection& c) -> std::string {
        std::vector<BindVariable> none;
        auto st = c.newStatement();
        st->execute("SELECT s.NEXTVAL FROM dual", none);
        RowStore rs;
        rs.reset(1);
        st->fetch(rs, 10);
        return rs.rowCount() == 1 ? std::string(rs.text(0, 0)) : std::string("<no row>");
    };
    {
        auto d = makeSandboxDriver();
        auto a = d->logOn(request("scott", "tiger", "SANDBOX:SEQ")).connection;
        std::vector<BindVariable> none;
        a->newStatement()->execute("CREATE SEQUENCE s", none);
        a->newStatement()->execute("CREATE TABLE t (x NUMBER)", none);
        a->newStatement()->execute("INSERT INTO t VALUES (s.NEXTVAL)", none);  // left uncommitted
        auto b = d->logOn(request("scott", "tiger", "SANDBOX:SEQ")).connection;
        EXPECT_EQ(next(*b), "2");
        EXPECT_EQ(next(*a), "3");
        a->rollback();
    }
    auto d = makeSandboxDriver();
    auto c = d->logOn(request("scott", "tiger", "SANDBOX:SEQ")).connection;
    EXPECT_EQ(next(*c), "4");
    unsetenv("TARVEX_SANDBOX_BUSY_TIMEOUT");
}

TEST_F(FileSandboxTest, CorruptFileIsRefused)
{
    std::ofstream(dir / "BROKEN.db") << std::string(8192, 'x');
    auto d = makeSandboxDriver();
    EXPECT_EQ(logonError(*d, request("scott", "tiger", "SANDBOX:BROKEN")), 1122);
    std::ifstream in(dir / "BROKEN.db");
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, std::string(8192, 'x'));
}

TEST_F(FileSandboxTest, UnusableFolderGivesAnOracleError)
{
    // a folder that cannot be created (a file is in the way); permissions would not stop root
    std::ofstream(dir / "plain-file") << "x";
    setenv("TARVEX_SANDBOX_DIR", (dir / "plain-file" / "sub").c_str(), 1);
    auto d = makeSandboxDriver();
    EXPECT_EQ(logonError(*d, request("scott", "tiger", "SANDBOX:ELSEWHERE")), 27040);
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
