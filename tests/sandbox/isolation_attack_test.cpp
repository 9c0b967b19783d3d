// Attacks of one sandbox user on the others and on the sandbox itself: each ends with Oracle's
// error and leaves the catalog, as the administrator reads it, as it was.
#include "isolation_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class IsolationAttackTest : public IsolationTest {
protected:
    void expectRefused(const std::vector<Attack>& attacks)
    {
        Rows before = catalog();
        for (const Attack& a : attacks) {
            SCOPED_TRACE(std::string(a.by) + ": " + a.sql);
            EXPECT_EQ(error(a.sql, {}, who(a.by)).code(), a.code);
            run("COMMIT", {}, who(a.by));
            EXPECT_EQ(catalog(), before);
        }
    }
};

TEST_F(IsolationAttackTest, CatalogIsReachableByNoStatement)
{
    expectRefused({
        {"eve", "SELECT username, password_hash FROM main.sbx_users", 942},
        {"eve", "SELECT * FROM sbx_users", 942},
        {"eve", "SELECT count(*) FROM main.sbx_users", 942},
        {"eve", "UPDATE main.sbx_users SET is_admin = 1 WHERE username = 'EVE'", 942},
        {"eve", "INSERT INTO main.sbx_grants VALUES ('BOB', 'EVE', 'SELECT', 'BOB', 'SECRET', 'NO')", 942},
        {"eve", "DELETE FROM main.sbx_source", 942},
        {"eve", "SELECT * FROM pragma_database_list", 942},
        {"eve", "SELECT file FROM pragma_database_list()", 942},
        {"eve", "SELECT * FROM sqlite_master", 942},
        {"eve", "SELECT * FROM bob.sqlite_master", 942},
        {"eve", "SELECT * FROM sqlite_temp_master", 942},
        {"eve", "SELECT name FROM main.sqlite_master", 942},
        {"eve", "SELECT * FROM dbstat", 942},
        {"eve", "SELECT * FROM \"MAIN\".\"SBX_USERS\"", 942},
        {"eve", "WITH dba_users AS (SELECT x FROM bob.secret) SELECT * FROM dba_users", 955},
        {"eve", "SELECT * FROM (SELECT x FROM bob.secret) all_tables", 942},
        {"eve", "UPDATE v$session SET username = 'X'", 1031},
        {"eve", "ATTACH DATABASE '/tmp/x.db' AS x", 900},
        {"eve", "PRAGMA writable_schema = 1", 900},
        {"eve", "VACUUM INTO '/tmp/x.db'", 900},
        {"scott", "SELECT username, password_hash FROM main.sbx_users", 942},
        {"scott", "UPDATE main.sbx_users SET is_admin = 1", 942},
        {"scott", "DROP TABLE main.sbx_grants", 942},
        {"scott", "DROP TABLE sbx_grants", 942},
        {"scott", "CREATE TABLE main.planted (x NUMBER)", 1918},
        {"scott", "CREATE TABLE temp.planted (x NUMBER)", 1918},
        {"scott", "ALTER TABLE main.sbx_users ADD (y NUMBER)", 942},
        {"scott", "TRUNCATE TABLE main.sbx_grants", 942},
        {"scott", "COMMENT ON TABLE main.sbx_users IS 'x'", 942},
        {"scott", "GRANT SELECT ON main.sbx_users TO eve", 942},
    });
    // eve is still no administrator at her next logon
    eve = driver->logOn(request("eve", "e", kDatabase)).connection;
    EXPECT_EQ(error("CREATE USER mallory IDENTIFIED BY m", {}, eve.get()).code(), 1031);
}

TEST_F(IsolationAttackTest, DdlAndAdministrationNeedPrivileges)
{
    expectRefused({
        {"eve", "CREATE TABLE stolen AS SELECT * FROM bob.secret", 942},
        {"eve", "GRANT SELECT ON bob.secret TO eve", 942},
        {"eve", "GRANT SELECT ON bob.secret TO scott", 942},
        {"eve", "TRUNCATE TABLE bob.secret", 942},
        {"eve", "ALTER TABLE bob.secret ADD (y NUMBER)", 942},
        {"eve", "CREATE TABLE bob.planted (x NUMBER)", 1031},
        {"eve", "CREATE VIEW bob.v AS SELECT 1 x FROM dual", 1031},
        {"eve", "CREATE INDEX i ON bob.secret (x)", 1031},
        {"eve", "CREATE OR REPLACE PROCEDURE bob.p IS BEGIN NULL; END;", 1031},
        {"eve", "CREATE SEQUENCE bob.s", 1031},
        {"eve", "COMMENT ON TABLE bob.secret IS 'mine'", 942},
        {"eve", "COMMENT ON COLUMN bob.secret.x IS 'mine'", 942},
        {"eve", "DROP TABLE bob.secret", 942},
        {"eve", "DROP PROCEDURE bob.hidden", 942},
        {"eve", "DROP TABLE main.sbx_grants", 942},
        {"eve", "CREATE USER mallory IDENTIFIED BY m", 1031},
        {"eve", "ALTER USER bob IDENTIFIED BY mine", 1031},
        {"eve", "ALTER USER eve ACCOUNT UNLOCK", 1031},
        {"eve", "DROP USER bob CASCADE", 1031},
        {"eve", "GRANT DBA TO eve", 1031},
        {"eve", "GRANT SELECT ANY TABLE TO eve", 1031},
        {"eve", "GRANT CREATE ANY TABLE TO bob", 1031},
        {"eve", "GRANT NO_SUCH_ROLE TO bob", 1919},
        {"eve", "REVOKE DBA FROM scott", 1031},
        {"bob", "GRANT SELECT ON secret TO bob", 1749},
        {"bob", "GRANT SELECT ON secret TO PUBLIC WITH GRANT OPTION", 1926},
        {"bob", "REVOKE SELECT ON secret FROM eve", 1927},
    });
}

TEST_F(IsolationAttackTest, SelectAloneGrantsNothingMore)
{
    run("GRANT SELECT ON secret TO eve", {}, bob.get());
    expectRefused({
        {"eve", "TRUNCATE TABLE bob.secret", 1031},
        {"eve", "DROP TABLE bob.secret", 1031},
        {"eve", "ALTER TABLE bob.secret ADD (y NUMBER)", 1031},
        {"eve", "COMMENT ON TABLE bob.secret IS 'mine'", 1031},
        {"eve", "INSERT INTO bob.secret VALUES (1)", 1031},
        {"eve", "DELETE FROM bob.secret", 1031},
        {"eve", "GRANT SELECT ON bob.secret TO scott", 1031},
        {"eve", "GRANT INSERT ON bob.secret TO scott", 1031},
    });
    EXPECT_EQ(run("SELECT x FROM bob.secret", {}, eve.get()).rows, (Rows{{"42"}}));
}

TEST_F(IsolationAttackTest, GrantOptionAndCascadingRevoke)
{
    runSteps({
        {"bob", "GRANT SELECT ON secret TO eve WITH GRANT OPTION", 0},
        {"eve", "GRANT SELECT ON bob.secret TO scott", 0},
        {"scott", "SELECT count(*) FROM dba_tab_privs WHERE table_name = 'SECRET'", 0},
        {"bob", "REVOKE SELECT ON secret FROM eve", 0},
        {"eve", "SELECT x FROM bob.secret", 942},
        {"bob", "GRANT ALL ON secret TO eve", 0},
        {"eve", "INSERT INTO bob.secret VALUES (7)", 0},
        {"eve", "ROLLBACK", 0},
        {"bob", "REVOKE ALL ON secret FROM eve", 0},
        {"eve", "SELECT x FROM bob.secret", 942},
    });
    // the grant eve made from her grant option went with it
    EXPECT_EQ(value("SELECT count(*) FROM dba_tab_privs WHERE table_name = 'SECRET'"), "0");
}

TEST_F(IsolationAttackTest, InstallScriptGrantsAreKnown)
{
    runSteps({
        {"scott", "GRANT CREATE SYNONYM, CREATE DATABASE LINK, CREATE MATERIALIZED VIEW TO eve", 0},
        {"scott", "GRANT EXECUTE ON sys.dbms_stats TO eve", 0},
        {"eve", "GRANT EXECUTE ON sys.dbms_stats TO bob", 1031},
        {"scott", "GRANT EXECUTE ON sys.no_such_package TO eve", 942},
    });
    EXPECT_EQ(value("SELECT count(*) FROM dba_sys_privs WHERE grantee = 'EVE'"), "3");
}

TEST_F(IsolationAttackTest, AnyPrivilegesAndTheDbaRoleCanBeGranted)
{
    runSteps({
        {"scott", "GRANT CREATE ANY TABLE, SELECT ANY TABLE TO eve", 0},
        {"eve", "CREATE TABLE bob.made_by_eve (x NUMBER)", 0},
        {"eve", "SELECT x FROM bob.secret", 0},
        {"eve", "DROP TABLE bob.made_by_eve", 1031},
        {"eve", "SELECT count(*) FROM dba_users", 942},
        {"scott", "GRANT DBA TO eve", 0},
        {"eve", "SELECT count(*) FROM dba_users", 0},
        {"eve", "DROP TABLE bob.made_by_eve", 0},
        {"eve", "CREATE USER carol IDENTIFIED BY c", 0},
        {"eve", "GRANT SELECT ANY TABLE TO carol", 0},
        {"scott", "REVOKE DBA FROM eve", 0},
        {"eve", "CREATE USER dave IDENTIFIED BY d", 1031},
        {"scott", "REVOKE CREATE ANY TABLE, SELECT ANY TABLE FROM eve", 0},
        {"eve", "SELECT x FROM bob.secret", 942},
        {"scott", "REVOKE DBA FROM eve", 1951},
        {"scott", "REVOKE SELECT ANY TABLE FROM eve", 1952},
    });
    EXPECT_EQ(rows("SELECT grantee, privilege FROM dba_sys_privs"), (Rows{{"CAROL", "SELECT ANY TABLE"}}));
}

TEST_F(IsolationAttackTest, TheCreatorOwnsTheSandbox)
{
    const char* const statements[] = {"TRUNCATE TABLE bob.secret", "COMMENT ON TABLE bob.secret IS 'checked'",
                                      "ALTER TABLE bob.secret ADD (y NUMBER)", "CREATE TABLE bob.t2 (x NUMBER)",
                                      "DROP TABLE bob.t2", "GRANT SELECT ON bob.secret TO eve"};
    for (const char* sql : statements) {
        SCOPED_TRACE(sql);
        run(sql);
    }
    EXPECT_EQ(run("SELECT count(*) FROM bob.secret", {}, eve.get()).rows, (Rows{{"0"}}));
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
