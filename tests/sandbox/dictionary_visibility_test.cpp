// What each user sees of the dictionary: DBA_ views need the DBA role, ALL_ views show what the
// user owns or was granted, USER_ views the user's own objects.
#include "sandbox_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class DictionaryVisibilityTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        run("CREATE USER bob IDENTIFIED BY b");
        run("CREATE USER eve IDENTIFIED BY e");
        bob = driver->logOn(request("bob", "b")).connection;
        eve = driver->logOn(request("eve", "e")).connection;
        run("CREATE TABLE secret (x NUMBER)", {}, bob.get());
        run("CREATE OR REPLACE PROCEDURE hidden IS BEGIN NULL; END;", {}, bob.get());
    }

    Rows as(DriverConnection* c, const std::string& sql) { return run(sql, {}, c).rows; }

    std::unique_ptr<DriverConnection> bob, eve;
};

TEST_F(DictionaryVisibilityTest, EachFormShowsItsRows)
{
    struct Case {
        const char* who;
        const char* sql;
        Rows expected;
    };
    const Case cases[] = {
        {"bob", "SELECT table_name FROM user_tables", {{"SECRET"}}},
        {"bob", "SELECT owner, table_name FROM all_tables", {{"BOB", "SECRET"}}},
        {"eve", "SELECT table_name FROM all_tables", {}},
        {"eve", "SELECT name FROM all_source", {}},
        {"eve", "SELECT column_name FROM all_tab_columns", {}},
        {"eve", "SELECT object_name FROM all_objects", {}},
        {"eve", "SELECT table_name FROM user_tables", {}},
        {"bob", "SELECT DISTINCT name FROM user_source", {{"HIDDEN"}}},
        {"eve", "SELECT username FROM user_users", {{"EVE"}}},
        {"eve", "SELECT count(*) FROM all_users", {{"3"}}},
        {"scott", "SELECT owner, table_name FROM dba_tables", {{"BOB", "SECRET"}}},
        {"scott", "SELECT DISTINCT owner, name FROM all_source", {{"BOB", "HIDDEN"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.who) + ": " + c.sql);
        DriverConnection* conn = std::string(c.who) == "bob" ? bob.get() : std::string(c.who) == "eve" ? eve.get() : nullptr;
        EXPECT_EQ(as(conn, c.sql), c.expected);
    }
}

TEST_F(DictionaryVisibilityTest, UserViewsLeaveOutTheOwner)
{
    Outcome o = run("SELECT * FROM user_tables", {}, bob.get());
    for (const ColumnInfo& c : o.result.columns) EXPECT_NE(c.name, "OWNER");
    EXPECT_EQ(o.result.columns.at(0).name, "TABLE_NAME");
}

TEST_F(DictionaryVisibilityTest, DbaViewsNeedTheDbaRole)
{
    const char* const queries[] = {"SELECT * FROM dba_tables", "SELECT count(*) FROM dba_source",
                                   "SELECT * FROM (SELECT owner FROM dba_users)",
                                   "SELECT 1 FROM dual WHERE EXISTS (SELECT owner FROM dba_objects)",
                                   "SELECT * FROM dba_tab_columns WHERE table_name = 'SECRET'"};
    for (const char* q : queries) {
        SCOPED_TRACE(q);
        EXPECT_EQ(error(q, {}, eve.get()).code(), 942);
    }
    EXPECT_EQ(value("SELECT count(*) FROM dba_users"), "3");
}

TEST_F(DictionaryVisibilityTest, SessionViewsShowWhatTheSessionHolds)
{
    run("GRANT CREATE TABLE TO eve");
    run("GRANT RESOURCE TO eve");
    EXPECT_EQ(error("CREATE SYNONYM bob.s FOR bob.secret", {}, eve.get()).code(), 1031);
    run("GRANT CREATE ANY SYNONYM TO eve");
    run("CREATE SYNONYM bob.s FOR bob.secret", {}, eve.get());
    EXPECT_EQ(as(eve.get(), "SELECT privilege FROM session_privs"), (Rows{{"CREATE ANY SYNONYM"}, {"CREATE TABLE"}}));
    EXPECT_EQ(as(eve.get(), "SELECT role FROM session_roles"), (Rows{{"RESOURCE"}}));
    EXPECT_EQ(as(bob.get(), "SELECT count(*) FROM session_privs"), (Rows{{"0"}}));
    EXPECT_EQ(value("SELECT count(*) FROM session_privs WHERE privilege IN ('CREATE ANY TABLE', 'SELECT ANY DICTIONARY')"), "2");
    EXPECT_EQ(value("SELECT role FROM session_roles"), "DBA");
    EXPECT_EQ(value("SELECT admin_option FROM role_sys_privs WHERE role = 'DBA' AND privilege = 'CREATE TABLE'"), "YES");
    EXPECT_EQ(as(eve.get(), "SELECT count(*) FROM role_sys_privs"), (Rows{{"0"}}));
    // the sandbox schedules no jobs, but scripts may ask
    EXPECT_EQ(as(eve.get(), "SELECT job_name, enabled, state FROM user_scheduler_jobs"), Rows{});
    EXPECT_EQ(as(eve.get(), "SELECT owner, job_name FROM all_scheduler_jobs"), Rows{});
    // the CONNECT role carries CREATE SESSION
    run("GRANT CONNECT TO eve");
    EXPECT_EQ(as(eve.get(), "SELECT privilege FROM session_privs WHERE privilege LIKE 'CREATE S%'"),
              (Rows{{"CREATE SESSION"}}));
    EXPECT_EQ(as(eve.get(), "SELECT role, privilege, admin_option FROM role_sys_privs"),
              (Rows{{"CONNECT", "CREATE SESSION", "NO"}}));
}

TEST_F(DictionaryVisibilityTest, GrantsOpenTheAllViews)
{
    run("GRANT SELECT ON secret TO eve", {}, bob.get());
    EXPECT_EQ(as(eve.get(), "SELECT owner, table_name FROM all_tables"), (Rows{{"BOB", "SECRET"}}));
    EXPECT_EQ(as(eve.get(), "SELECT column_name FROM all_tab_columns WHERE owner = 'BOB'"), (Rows{{"X"}}));
    EXPECT_EQ(as(eve.get(), "SELECT name FROM all_source"), Rows{});
    run("GRANT EXECUTE ON hidden TO PUBLIC", {}, bob.get());
    EXPECT_EQ(as(eve.get(), "SELECT DISTINCT name FROM all_source"), (Rows{{"HIDDEN"}}));
}

TEST_F(DictionaryVisibilityTest, QueryNamesCannotStandInForDictionaryViews)
{
    const char* const queries[] = {"WITH all_tables AS (SELECT * FROM bob.secret) SELECT * FROM all_tables",
                                   "WITH x AS (SELECT 1 FROM dual), \"user_tables\" (a) AS (SELECT x FROM bob.secret) "
                                   "SELECT * FROM user_tables"};
    for (const char* q : queries) {
        SCOPED_TRACE(q);
        EXPECT_EQ(error(q, {}, eve.get()).code(), 955);
    }
    EXPECT_EQ(as(eve.get(), "WITH t AS (SELECT table_name FROM all_tables) SELECT * FROM t"), Rows{});
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
