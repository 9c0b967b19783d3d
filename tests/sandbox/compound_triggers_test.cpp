// Compound triggers: one trigger with BEFORE STATEMENT, BEFORE EACH ROW, AFTER EACH ROW and AFTER
// STATEMENT sections whose shared declarations live for one triggering statement; :NEW and :OLD
// in the row sections; ids gathered per row and acted on after the statement, where the table
// is no longer mutating.
#include "plsql_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class CompoundTriggersTest : public PlsqlTest {
protected:
    void SetUp() override
    {
        PlsqlTest::SetUp();
        run("CREATE TABLE orders (id NUMBER PRIMARY KEY, amount NUMBER, status VARCHAR2(10))");
        run("CREATE TABLE log (n NUMBER, msg VARCHAR2(100))");
        run("CREATE SEQUENCE log_seq");
    }
    Rows log() { return rows("SELECT msg FROM log ORDER BY n"); }
};

TEST_F(CompoundTriggersTest, SectionsShareStateThatLivesForOneStatement)
{
    run("CREATE OR REPLACE TRIGGER orders_ct FOR INSERT OR UPDATE ON orders COMPOUND TRIGGER\n"
        "  seen PLS_INTEGER := 0;\n"
        "  total NUMBER := 0;\n"
        "  PROCEDURE note(m VARCHAR2) IS BEGIN INSERT INTO log VALUES (log_seq.NEXTVAL, m); END;\n"
        "  BEFORE STATEMENT IS BEGIN note('start ' || CASE WHEN INSERTING THEN 'insert' ELSE 'update' END || ' ' || seen); END BEFORE STATEMENT;\n"
        "  BEFORE EACH ROW IS BEGIN :new.status := NVL(:new.status, 'NEW'); seen := seen + 1; END BEFORE EACH ROW;\n"
        "  AFTER EACH ROW IS BEGIN total := total + :new.amount - NVL(:old.amount, 0); END AFTER EACH ROW;\n"
        "  AFTER STATEMENT IS BEGIN note('end ' || seen || ' rows, change ' || total); END AFTER STATEMENT;\n"
        "END orders_ct;");
    EXPECT_EQ(run("INSERT INTO orders (id, amount) SELECT level, level * 10 FROM dual CONNECT BY level <= 3").result.rowsProcessed, 3);
    EXPECT_EQ(run("UPDATE orders SET amount = amount + 1 WHERE id <= 2").result.rowsProcessed, 2);
    EXPECT_EQ(log(), (Rows{{"start insert 0"}, {"end 3 rows, change 60"}, {"start update 0"}, {"end 2 rows, change 2"}}));
    EXPECT_EQ(rows("SELECT status, COUNT(*) FROM orders GROUP BY status"), (Rows{{"NEW", "3"}}));
    EXPECT_EQ(rows("SELECT trigger_type, triggering_event, status FROM user_triggers WHERE trigger_name = 'ORDERS_CT'"),
              (Rows{{"COMPOUND", "INSERT OR UPDATE", "ENABLED"}}));
}

TEST_F(CompoundTriggersTest, RowsGatheredPerRowAreActedOnAfterTheStatement)
{
    // the row section may not read the table it fires for; the AFTER STATEMENT section may
    run("CREATE OR REPLACE TRIGGER orders_cap FOR INSERT ON orders COMPOUND TRIGGER\n"
        "  TYPE ids_t IS TABLE OF NUMBER INDEX BY PLS_INTEGER;\n"
        "  ids ids_t;\n"
        "  AFTER EACH ROW IS BEGIN ids(ids.COUNT + 1) := :new.id; END AFTER EACH ROW;\n"
        "  AFTER STATEMENT IS\n"
        "  BEGIN\n"
        "    FOR i IN 1 .. ids.COUNT LOOP\n"
        "      UPDATE orders SET amount = (SELECT SUM(amount) FROM orders) WHERE id = ids(i) AND amount > 15;\n"
        "    END LOOP;\n"
        "  END AFTER STATEMENT;\n"
        "END;");
    run("INSERT INTO orders (id, amount) SELECT level, level * 10 FROM dual CONNECT BY level <= 3");
    EXPECT_EQ(rows("SELECT id, amount FROM orders ORDER BY id"), (Rows{{"1", "10"}, {"2", "60"}, {"3", "100"}}));
    run("CREATE OR REPLACE TRIGGER orders_cap FOR INSERT ON orders COMPOUND TRIGGER\n"
        "  n NUMBER;\n"
        "  AFTER EACH ROW IS BEGIN SELECT COUNT(*) INTO n FROM orders; END AFTER EACH ROW;\n"
        "END;");
    expectPrinted({{"BEGIN INSERT INTO orders (id, amount) VALUES (9, 1); END;", "ORA-04091: table SCOTT.ORDERS is mutating"}});
    EXPECT_EQ(value("SELECT COUNT(*) FROM orders"), "3");
}

TEST_F(CompoundTriggersTest, AViewsInsteadOfSectionSharesStateAcrossTheStatementsRows)
{
    run("CREATE VIEW big_orders AS SELECT id, amount FROM orders WHERE amount > 100");
    run("CREATE OR REPLACE TRIGGER big_orders_ct FOR INSERT ON big_orders COMPOUND TRIGGER\n"
        "  n PLS_INTEGER := 0;\n"
        "  INSTEAD OF EACH ROW IS BEGIN n := n + 1; INSERT INTO orders VALUES (:new.id, :new.amount, 'ROW ' || n); END INSTEAD OF EACH ROW;\n"
        "END;");
    run("INSERT INTO big_orders SELECT level, 500 FROM dual CONNECT BY level <= 2");
    run("INSERT INTO big_orders VALUES (7, 700)");
    EXPECT_EQ(rows("SELECT id, status FROM orders ORDER BY id"), (Rows{{"1", "ROW 1"}, {"2", "ROW 2"}, {"7", "ROW 1"}}));
}

TEST_F(CompoundTriggersTest, AStatementThatFailsLeavesNoStateForTheNext)
{
    run("CREATE OR REPLACE TRIGGER orders_ct FOR INSERT ON orders COMPOUND TRIGGER\n"
        "  seen PLS_INTEGER := 0;\n"
        "  BEFORE EACH ROW IS BEGIN seen := seen + 1; END BEFORE EACH ROW;\n"
        "  AFTER STATEMENT IS BEGIN INSERT INTO log VALUES (log_seq.NEXTVAL, 'seen ' || seen); END AFTER STATEMENT;\n"
        "END;");
    run("INSERT INTO orders (id) VALUES (1)");
    EXPECT_THROW(run("INSERT INTO orders (id) SELECT 2 - level FROM dual CONNECT BY level <= 2"), OracleError);  // id 1 again
    run("INSERT INTO orders (id) VALUES (5)");
    EXPECT_EQ(log(), (Rows{{"seen 1"}, {"seen 1"}}));
}

TEST_F(CompoundTriggersTest, ATimingPointEndedByAnotherNameDoesNotCompile)
{
    run("CREATE OR REPLACE TRIGGER orders_bad FOR INSERT ON orders COMPOUND TRIGGER\n"
        "  AFTER EACH ROW IS BEGIN NULL; END AFTER STATEMENT;\n"
        "END;");
    EXPECT_EQ(value("SELECT status FROM user_objects WHERE object_name = 'ORDERS_BAD'"), "INVALID");
    // and the statements it fires for fail, as with any invalid trigger
    try {
        run("INSERT INTO orders (id) VALUES (1)");
        ADD_FAILURE() << "the insert ran";
    } catch (const OracleError& e) {
        EXPECT_EQ(e.code(), 4098) << e.message();
    }
    EXPECT_EQ(run("UPDATE orders SET amount = 1").result.rowsProcessed, 0);
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
