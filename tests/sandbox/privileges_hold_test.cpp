// Privileges that hold: names a user passes to supplied packages, names written without their
// owner, and statements that only name a table. Each attack ends with Oracle's answer and leaves
// the catalog, as the administrator reads it, as it was.
#include "isolation_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class PrivilegesHoldTest : public IsolationTest {
protected:
    void expectRefused(const std::vector<Attack>& attacks)
    {
        Rows before = catalog();
        for (const Attack& a : attacks) {
            SCOPED_TRACE(std::string(a.by) + ": " + a.sql);
            if (a.code) EXPECT_EQ(error(a.sql, {}, who(a.by)).code(), a.code);
            else run(a.sql, {}, who(a.by));
            run("COMMIT", {}, who(a.by));
            EXPECT_EQ(catalog(), before);
        }
    }
};

TEST_F(PrivilegesHoldTest, DbmsStatsTakesNamesNotSql)
{
    run("CREATE TABLE mine (x NUMBER)", {}, eve.get());
    run("CREATE INDEX mine_x ON mine (x)", {}, eve.get());
    expectRefused({
        // the injections of a name closed by a double quote: not an identifier at all
        {"eve", "BEGIN dbms_stats.gather_table_stats('EVE', 'MINE\"; GRANT DBA TO eve; --'); END;", 20001},
        {"eve", "BEGIN dbms_stats.gather_table_stats('X\"; UPDATE main.sbx_users SET is_admin = 1; --', 'T'); END;", 20001},
        {"eve", "BEGIN dbms_stats.gather_schema_stats('EVE\"; ALTER USER scott IDENTIFIED BY x; --'); END;", 20001},
        {"eve", "BEGIN dbms_stats.gather_index_stats('EVE', 'A B'); END;", 20001},
        {"eve", "BEGIN dbms_stats.gather_table_stats('EVE', '\"A\"\"B\"'); END;", 20001},
        // another user's objects: refused without ANALYZE ANY, whether they exist or not
        {"eve", "BEGIN dbms_stats.gather_table_stats('BOB', 'SECRET'); END;", 20000},
        {"eve", "BEGIN dbms_stats.gather_table_stats('BOB', 'NOSUCH'); END;", 20000},
        {"eve", "BEGIN dbms_stats.gather_schema_stats('BOB'); END;", 20000},
        {"eve", "BEGIN dbms_stats.gather_database_stats; END;", 20000},
        {"eve", "BEGIN dbms_stats.gather_table_stats(ownname => 'EVE', tabname => 'NOSUCH'); END;", 20000},
        // her own: gathered
        {"eve", "BEGIN dbms_stats.gather_table_stats('eve', 'mine'); END;", 0},
        {"eve", "BEGIN dbms_stats.gather_table_stats(NULL, '\"MINE\"'); END;", 0},
        {"eve", "BEGIN dbms_stats.gather_index_stats('EVE', 'MINE_X'); END;", 0},
        {"eve", "BEGIN dbms_stats.gather_schema_stats(user); END;", 0},
        {"scott", "BEGIN dbms_stats.gather_table_stats('BOB', 'SECRET'); END;", 0},
        {"scott", "BEGIN dbms_stats.gather_database_stats; END;", 0},
    });
    EXPECT_EQ(error("BEGIN dbms_stats.gather_table_stats('BOB', 'SECRET'); END;", {}, eve.get()).message().rfind(
                  "ORA-20000: Unable to analyze TABLE \"BOB\".\"SECRET\", insufficient privileges or does not exist\n", 0),
              0u);
}

TEST_F(PrivilegesHoldTest, LockAndAnalyzeNeedATableTheUserMaySee)
{
    run("CREATE TABLE mine (x NUMBER)", {}, eve.get());
    run("CREATE TABLE shown (x NUMBER)", {}, bob.get());
    run("GRANT SELECT ON shown TO eve", {}, bob.get());
    expectRefused({
        {"eve", "LOCK TABLE bob.secret IN EXCLUSIVE MODE", 942},
        {"eve", "LOCK TABLE mine, bob.secret IN SHARE MODE NOWAIT", 942},
        {"eve", "LOCK TABLE nosuch IN EXCLUSIVE MODE", 942},
        {"eve", "ANALYZE TABLE bob.secret COMPUTE STATISTICS", 942},
        {"eve", "ANALYZE TABLE bob.shown COMPUTE STATISTICS", 1031},
        {"eve", "ANALYZE INDEX bob.nosuch VALIDATE STRUCTURE", 1418},
        {"eve", "LOCK TABLE bob.shown IN EXCLUSIVE MODE", 0},
        {"eve", "LOCK TABLE mine IN ROW EXCLUSIVE MODE", 0},
        {"eve", "ANALYZE TABLE mine COMPUTE STATISTICS", 0},
        {"scott", "LOCK TABLE bob.secret IN EXCLUSIVE MODE", 0},
        {"scott", "ANALYZE TABLE bob.secret ESTIMATE STATISTICS", 0},
    });
}

TEST_F(PrivilegesHoldTest, AnUnqualifiedNameMeansTheCurrentSchema)
{
    run("CREATE TABLE pub (x NUMBER)", {}, bob.get());
    run("INSERT INTO pub VALUES (1)", {}, bob.get());
    run("COMMIT", {}, bob.get());
    run("GRANT SELECT, INSERT, UPDATE, DELETE ON pub TO eve", {}, bob.get());
    run("CREATE TABLE emp (x NUMBER)", {}, bob.get());
    run("INSERT INTO emp VALUES (7)", {}, bob.get());
    run("COMMIT", {}, bob.get());
    expectRefused({
        {"eve", "DELETE FROM pub", 942},
        {"eve", "UPDATE pub SET x = 2", 942},
        {"eve", "INSERT INTO pub VALUES (3)", 942},
        {"eve", "INSERT INTO pub SELECT 3 FROM dual", 942},
        {"eve", "SELECT * FROM pub", 942},
        {"eve", "SELECT * FROM dual WHERE EXISTS (SELECT 1 FROM pub)", 942},
        {"scott", "DELETE FROM emp", 942},
        {"scott", "SELECT * FROM secret", 942},
        {"scott", "DROP TABLE emp", 942},
        {"scott", "TRUNCATE TABLE emp", 942},
        // named with their owner they are there
        {"eve", "SELECT * FROM bob.pub", 0},
        {"scott", "SELECT * FROM bob.emp", 0},
    });
    EXPECT_EQ(run("SELECT count(*) FROM bob.pub").rows, (Rows{{"1"}}));
    EXPECT_EQ(run("SELECT x FROM bob.emp").rows, (Rows{{"7"}}));
    // a synonym names the owner: private first, then public
    run("CREATE SYNONYM pub FOR bob.pub", {}, eve.get());
    run("DELETE FROM pub", {}, eve.get());
    run("ROLLBACK", {}, eve.get());
    run("CREATE PUBLIC SYNONYM emp FOR bob.emp");
    EXPECT_EQ(run("SELECT x FROM emp").rows, (Rows{{"7"}}));
    // the user's own table comes before the public synonym
    run("CREATE TABLE emp (y NUMBER)");
    EXPECT_EQ(run("SELECT count(*) FROM emp").rows, (Rows{{"0"}}));
}

TEST_F(PrivilegesHoldTest, SequencesSynonymsAndSessionsStayTheirOwners)
{
    run("CREATE SEQUENCE s", {}, bob.get());
    run("CREATE SEQUENCE shared_s", {}, bob.get());
    run("GRANT SELECT ON shared_s TO eve", {}, bob.get());
    run("CREATE TABLE fake (username VARCHAR2(30))", {}, eve.get());
    run("GRANT CREATE PUBLIC SYNONYM TO eve");
    expectRefused({
        {"eve", "SELECT bob.s.NEXTVAL FROM dual", 2289},
        {"eve", "SELECT bob.s.CURRVAL FROM dual", 2289},
        {"eve", "INSERT INTO fake VALUES (bob.s.NEXTVAL)", 2289},
        {"eve", "CREATE PUBLIC SYNONYM all_users FOR eve.fake", 955},
        {"eve", "CREATE OR REPLACE PUBLIC SYNONYM dba_users FOR eve.fake", 955},
        {"eve", "CREATE PUBLIC SYNONYM v$session FOR eve.fake", 955},
        {"eve", "CREATE PUBLIC SYNONYM dual FOR eve.fake", 955},
        {"eve", "SELECT bob.shared_s.NEXTVAL FROM dual", 0},
        {"scott", "SELECT bob.s.NEXTVAL FROM dual", 0},
    });
    // v$session: an ordinary user sees her own sessions, the administrator all of them
    EXPECT_EQ(run("SELECT DISTINCT username FROM v$session", {}, eve.get()).rows, (Rows{{"EVE"}}));
    EXPECT_EQ(run("SELECT count(DISTINCT username) FROM v$session").rows, (Rows{{"3"}}));
}

TEST_F(PrivilegesHoldTest, RevokeTakesWhatNoLongerTracesToTheOwner)
{
    run("CREATE USER carol IDENTIFIED BY c");
    auto carol = driver->logOn(request("carol", "c", kDatabase)).connection;
    run("GRANT SELECT ON secret TO eve WITH GRANT OPTION", {}, bob.get());
    run("GRANT SELECT ON bob.secret TO carol WITH GRANT OPTION", {}, eve.get());
    run("GRANT SELECT ON bob.secret TO eve WITH GRANT OPTION", {}, carol.get());  // a cycle eve -> carol -> eve
    run("REVOKE SELECT ON secret FROM eve", {}, bob.get());
    EXPECT_EQ(error("SELECT x FROM bob.secret", {}, eve.get()).code(), 942);
    EXPECT_EQ(error("SELECT x FROM bob.secret", {}, carol.get()).code(), 942);
    EXPECT_EQ(error("REVOKE SELECT ON secret FROM eve", {}, bob.get()).code(), 1927);
    EXPECT_EQ(rows("SELECT count(*) FROM dba_tab_privs WHERE table_name = 'SECRET'"), (Rows{{"0"}}));
    run("GRANT SELECT ON secret TO eve WITH GRANT OPTION", {}, bob.get());
    run("GRANT SELECT ON bob.secret TO carol", {}, eve.get());
    EXPECT_EQ(run("SELECT x FROM bob.secret", {}, carol.get()).rows, (Rows{{"42"}}));
    eve.reset();
    run("DROP USER eve CASCADE");
    EXPECT_EQ(error("SELECT x FROM bob.secret", {}, carol.get()).code(), 942);
    EXPECT_EQ(rows("SELECT count(*) FROM dba_tab_privs WHERE table_name = 'SECRET'"), (Rows{{"0"}}));
}

TEST_F(PrivilegesHoldTest, StoredUnitsRunWithTheirOwnersRights)
{
    runSteps({
        {"bob", "CREATE OR REPLACE FUNCTION bobsum RETURN NUMBER IS n NUMBER; BEGIN SELECT sum(x) INTO n FROM secret; RETURN n; END;", 0},
        {"bob", "CREATE OR REPLACE FUNCTION invsum RETURN NUMBER AUTHID CURRENT_USER IS n NUMBER; "
                "BEGIN SELECT sum(x) INTO n FROM secret; RETURN n; END;", 0},
        {"bob", "CREATE OR REPLACE FUNCTION who RETURN VARCHAR2 IS BEGIN "
                "RETURN sys_context('USERENV', 'CURRENT_USER') || ' ' || sys_context('USERENV', 'SESSION_USER') || ' ' || user; END;", 0},
        {"bob", "CREATE OR REPLACE FUNCTION whoinv RETURN VARCHAR2 AUTHID CURRENT_USER IS BEGIN "
                "RETURN sys_context('USERENV', 'CURRENT_USER') || ' ' || sys_context('USERENV', 'SESSION_USER'); END;", 0},
        {"bob", "CREATE OR REPLACE PROCEDURE add_row(v NUMBER) IS BEGIN INSERT INTO secret VALUES (v); END;", 0},
        {"bob", "GRANT EXECUTE ON bobsum TO eve", 0},
        {"bob", "GRANT EXECUTE ON invsum TO eve", 0},
        {"bob", "GRANT EXECUTE ON who TO eve", 0},
        {"bob", "GRANT EXECUTE ON whoinv TO eve", 0},
        {"bob", "GRANT EXECUTE ON add_row TO eve", 0},
        // eve has a SECRET of her own: the definer's unit still reads bob's
        {"eve", "CREATE TABLE secret (x NUMBER)", 0},
        {"eve", "INSERT INTO secret VALUES (1000)", 0},
        {"eve", "COMMIT", 0},
        {"eve", "BEGIN bob.add_row(8); END;", 0},
        {"eve", "COMMIT", 0},
        {"eve", "DROP TABLE secret", 0},
        {"eve", "SELECT bob.invsum() FROM dual", 942},
        {"eve", "SELECT x FROM bob.secret", 942},
    });
    EXPECT_EQ(run("SELECT bob.bobsum(), bob.who(), bob.whoinv() FROM dual", {}, eve.get()).rows,
              (Rows{{"50", "BOB EVE EVE", "EVE EVE"}}));
}

TEST_F(PrivilegesHoldTest, TriggersRunWithTheirOwnersRights)
{
    runSteps({
        {"eve", "CREATE TABLE mine (x NUMBER)", 0},
        {"eve", "GRANT INSERT ON mine TO bob", 0},
        {"eve", "CREATE TABLE log (who VARCHAR2(30))", 0},
        {"eve", "CREATE OR REPLACE TRIGGER mine_t BEFORE INSERT ON mine FOR EACH ROW "
                "BEGIN INSERT INTO log VALUES (sys_context('USERENV', 'CURRENT_USER') || '/' || user); END;", 0},
        // a grantee's insert into a table with a row trigger
        {"bob", "INSERT INTO eve.mine VALUES (1)", 0},
        {"bob", "COMMIT", 0},
        {"eve", "CREATE OR REPLACE TRIGGER mine_t BEFORE INSERT ON mine FOR EACH ROW "
                "BEGIN EXECUTE IMMEDIATE 'GRANT DBA TO eve'; END;", 0},
        // the creator firing it does not lend it the DBA role
        {"scott", "INSERT INTO eve.mine VALUES (2)", 1031},
    });
    EXPECT_EQ(run("SELECT who FROM eve.log").rows, (Rows{{"EVE/BOB"}}));
    EXPECT_EQ(run("SELECT count(*) FROM dba_role_privs WHERE grantee = 'EVE'").rows, (Rows{{"0"}}));
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
