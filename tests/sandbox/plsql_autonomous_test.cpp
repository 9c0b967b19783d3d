// PRAGMA AUTONOMOUS_TRANSACTION: the unit's COMMIT commits only its own rows, it does not see its
// caller's uncommitted rows, the caller's savepoints and statement rollback hold afterwards.
#include "plsql_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class PlsqlAutonomousTest : public PlsqlTest {
protected:
    void SetUp() override
    {
        PlsqlTest::SetUp();
        run("CREATE TABLE orders (id NUMBER PRIMARY KEY, what VARCHAR2(20))");
        run("CREATE TABLE app_log (n NUMBER, msg VARCHAR2(60))");
        run("INSERT INTO orders VALUES (1, 'committed')");
        run("COMMIT");
        run("CREATE OR REPLACE PROCEDURE log_it(p_msg VARCHAR2) IS PRAGMA AUTONOMOUS_TRANSACTION; n NUMBER; "
            "BEGIN SELECT count(*) INTO n FROM orders; INSERT INTO app_log VALUES (n, p_msg); COMMIT; END;");
    }
};

TEST_F(PlsqlAutonomousTest, CommitsOnlyItsOwnRowsAndSeesNoneOfTheCallers)
{
    run("BEGIN INSERT INTO orders VALUES (2, 'caller'); UPDATE orders SET what = 'changed' WHERE id = 1; "
        "log_it('one'); END;");
    // the caller still has its rows, uncommitted
    EXPECT_EQ(rows("SELECT id, what FROM orders ORDER BY id"), (Rows{{"1", "changed"}, {"2", "caller"}}));
    run("ROLLBACK");
    EXPECT_EQ(rows("SELECT id, what FROM orders ORDER BY id"), (Rows{{"1", "committed"}}));
    EXPECT_EQ(rows("SELECT n, msg FROM app_log"), (Rows{{"1", "one"}}));
}

TEST_F(PlsqlAutonomousTest, CallerSavepointsAndBlockRollbackSurvive)
{
    run("INSERT INTO orders VALUES (10, 'before')");
    run("SAVEPOINT s1");
    run("INSERT INTO orders VALUES (11, 'after s1')");
    // a block that logs and fails: its own rows go, the earlier statement's row stays
    EXPECT_THROW(run("BEGIN INSERT INTO orders VALUES (12, 'in block'); log_it('two'); "
                     "RAISE_APPLICATION_ERROR(-20001, 'stop'); END;"),
                 OracleError);
    EXPECT_EQ(rows("SELECT id FROM orders ORDER BY id"), (Rows{{"1"}, {"10"}, {"11"}}));
    run("ROLLBACK TO s1");
    EXPECT_EQ(rows("SELECT id FROM orders ORDER BY id"), (Rows{{"1"}, {"10"}}));
    run("ROLLBACK");
    EXPECT_EQ(rows("SELECT id FROM orders ORDER BY id"), (Rows{{"1"}}));
    EXPECT_EQ(rows("SELECT msg FROM app_log"), (Rows{{"two"}}));
}

TEST_F(PlsqlAutonomousTest, UncommittedWorkAndSharedRowsAreErrors)
{
    run("CREATE OR REPLACE PROCEDURE leave_open IS PRAGMA AUTONOMOUS_TRANSACTION; "
        "BEGIN INSERT INTO app_log VALUES (-1, 'lost'); END;");
    run("CREATE OR REPLACE PROCEDURE take_row IS PRAGMA AUTONOMOUS_TRANSACTION; "
        "BEGIN UPDATE orders SET what = 'autonomous' WHERE id = 1; COMMIT; END;");
    expectPrinted({
        {"BEGIN leave_open; END;", "ORA-06519: active autonomous transaction detected and rolled back"},
        {"BEGIN UPDATE orders SET what = 'mine' WHERE id = 1; take_row; END;", "ORA-00060: deadlock detected"},
    });
    EXPECT_EQ(rows("SELECT count(*) FROM app_log"), (Rows{{"0"}}));
    EXPECT_EQ(rows("SELECT what FROM orders"), (Rows{{"committed"}}));
}

// Its commit makes the session read the schema afresh; the package running keeps its state.
TEST_F(PlsqlAutonomousTest, APackageKeepsRunningAfterItsOwnCommit)
{
    run("CREATE OR REPLACE PACKAGE keeper IS PROCEDURE work(p_name VARCHAR2); END;");
    run("CREATE OR REPLACE PACKAGE BODY keeper IS\n"
        "  PROCEDURE work(p_name VARCHAR2) IS PRAGMA AUTONOMOUS_TRANSACTION;\n"
        "    PROCEDURE step IS BEGIN\n"
        "      EXECUTE IMMEDIATE 'CREATE TABLE ' || p_name || ' (n NUMBER)';\n"
        "      EXECUTE IMMEDIATE 'ALTER TABLE ' || NVL(p_name, USER) || ' ADD m NUMBER';\n"
        "      EXECUTE IMMEDIATE 'INSERT INTO ' || NVL(p_name, USER) || ' VALUES (1, 2)';\n"
        "      COMMIT;\n"
        "      dbms_output.put_line('made ' || NVL(p_name, USER));\n"
        "    END;\n"
        "  BEGIN step; END;\n"
        "END;");
    expectPrinted({{"BEGIN keeper.work('kept'); keeper.work('kept2'); END;", "made kept\nmade kept2\n"}});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM kept2"), (Rows{{"1"}}));
}

// An autonomous procedure whose UPDATE fires a trigger calling another autonomous procedure that
// commits: the inner commit leaves the outer one's statement, savepoints and rows in place.
TEST_F(PlsqlAutonomousTest, NestedAutonomousUnitsKeepTheOuterStatementAndSavepoints)
{
    run("CREATE TABLE prefs (name VARCHAR2(20), val VARCHAR2(20))");
    run("INSERT INTO prefs VALUES ('LEVEL', 'DEBUG')");
    run("COMMIT");
    run("CREATE OR REPLACE TRIGGER prefs_before BEFORE UPDATE ON prefs FOR EACH ROW BEGIN log_it('before'); END;");
    run("CREATE OR REPLACE TRIGGER prefs_after AFTER UPDATE ON prefs FOR EACH ROW BEGIN log_it('after'); END;");
    // the outer unit holds no rows when the trigger runs; then rows and a savepoint of its own
    run("CREATE OR REPLACE PROCEDURE set_level(p_level VARCHAR2) IS PRAGMA AUTONOMOUS_TRANSACTION; "
        "BEGIN UPDATE prefs SET val = p_level WHERE name = 'LEVEL'; COMMIT; END;");
    run("CREATE OR REPLACE PROCEDURE set_level2(p_level VARCHAR2) IS PRAGMA AUTONOMOUS_TRANSACTION; "
        "BEGIN INSERT INTO orders VALUES (5, 'outer'); UPDATE prefs SET val = p_level WHERE name = 'LEVEL'; "
        "SAVEPOINT sp; INSERT INTO orders VALUES (6, 'undone'); ROLLBACK TO sp; COMMIT; END;");
    run("INSERT INTO orders VALUES (3, 'caller')");
    run("BEGIN set_level('ERROR'); END;");
    EXPECT_EQ(rows("SELECT val FROM prefs"), (Rows{{"ERROR"}}));
    run("BEGIN set_level2('INFO'); END;");
    run("ROLLBACK");
    EXPECT_EQ(rows("SELECT val FROM prefs"), (Rows{{"INFO"}}));
    EXPECT_EQ(rows("SELECT id FROM orders ORDER BY id"), (Rows{{"1"}, {"5"}}));
    EXPECT_EQ(rows("SELECT msg, count(*) FROM app_log GROUP BY msg ORDER BY msg"), (Rows{{"after", "2"}, {"before", "2"}}));
    // a plain UPDATE whose trigger commits autonomously is still one statement
    run("UPDATE prefs SET val = 'WARN'");
    run("ROLLBACK");
    EXPECT_EQ(rows("SELECT val FROM prefs"), (Rows{{"INFO"}}));
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
