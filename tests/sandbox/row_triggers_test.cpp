// Row and statement triggers: BEFORE row triggers change :NEW before constraints are checked,
// Oracle's firing order, statement atomicity, the trigger catalog.
#include "sandbox_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class RowTriggersTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        run("CREATE TABLE item (id NUMBER NOT NULL PRIMARY KEY, name VARCHAR2(10) NOT NULL, qty NUMBER(5) CHECK (qty >= 0))");
        run("CREATE TABLE trail (n NUMBER, what VARCHAR2(80))");
        run("CREATE SEQUENCE item_seq");
        run("CREATE SEQUENCE trail_seq");
    }
    // a trigger that notes its firing in trail
    void noting(const std::string& name, const std::string& timing, const std::string& extra = "")
    {
        run("CREATE OR REPLACE TRIGGER " + name + " " + timing + " ON item " + extra + "\nBEGIN\n  INSERT INTO trail VALUES (trail_seq.NEXTVAL, '" +
            name + "');\nEND;");
    }
    Rows trail() { return rows("SELECT what FROM trail ORDER BY n"); }
};

TEST_F(RowTriggersTest, BeforeRowTriggersFillNotNullColumnsBeforeTheyAreChecked)
{
    run("CREATE OR REPLACE TRIGGER item_bi BEFORE INSERT ON item FOR EACH ROW\nBEGIN\n"
        "  IF :new.id IS NULL THEN :new.id := item_seq.NEXTVAL; END IF;\n  :new.name := NVL(:new.name, 'unnamed');\n"
        "  :new.qty := GREATEST(NVL(:new.qty, 0), 0);\nEND;");
    EXPECT_EQ(run("INSERT INTO item (qty) VALUES (-5)").result.rowsProcessed, 1);
    run("CREATE TABLE src (name VARCHAR2(10), qty NUMBER)");
    run("INSERT INTO src VALUES ('a', 1)");
    run("INSERT INTO src VALUES (NULL, 2)");
    EXPECT_EQ(run("INSERT INTO item (name, qty) SELECT name, qty FROM src ORDER BY qty").result.rowsProcessed, 2);
    EXPECT_EQ(rows("SELECT id, name, qty FROM item ORDER BY id"),
              (Rows{{"1", "unnamed", "0"}, {"2", "a", "1"}, {"3", "unnamed", "2"}}));
    // what the trigger leaves is still checked
    run("CREATE OR REPLACE TRIGGER item_bi BEFORE INSERT ON item FOR EACH ROW BEGIN :new.name := NULL; END;");
    EXPECT_EQ(error("INSERT INTO item VALUES (9, 'x', 1)").code(), 1400);
    run("CREATE OR REPLACE TRIGGER item_bi BEFORE INSERT ON item FOR EACH ROW BEGIN :new.name := 'far too long a name'; END;");
    EXPECT_EQ(error("INSERT INTO item VALUES (9, 'x', 1)").code(), 12899);
    run("CREATE OR REPLACE TRIGGER item_bi BEFORE INSERT ON item FOR EACH ROW BEGIN :new.id := 1; END;");
    EXPECT_EQ(error("INSERT INTO item VALUES (9, 'x', 1)").code(), 1);
    EXPECT_EQ(value("SELECT COUNT(*) FROM item"), "3");
}

TEST_F(RowTriggersTest, UpdateAndDeleteSeeOldAndNew)
{
    run("INSERT INTO item VALUES (1, 'a', 5)");
    run("INSERT INTO item VALUES (2, 'b', 7)");
    run("CREATE OR REPLACE TRIGGER item_bu BEFORE UPDATE OF qty ON item FOR EACH ROW WHEN (new.qty < old.qty)\nBEGIN\n"
        "  :new.name := :old.name || '-';\n  INSERT INTO trail VALUES (:old.qty, 'down to ' || :new.qty);\nEND;");
    run("CREATE OR REPLACE TRIGGER item_ad AFTER DELETE ON item FOR EACH ROW\nBEGIN\n"
        "  INSERT INTO trail VALUES (:old.id, 'gone ' || :old.name);\nEND;");
    EXPECT_EQ(run("UPDATE item SET qty = qty - 1").result.rowsProcessed, 2);
    run("UPDATE item SET name = 'c' WHERE id = 2");  // not OF qty: no firing
    EXPECT_EQ(rows("SELECT id, name, qty FROM item ORDER BY id"), (Rows{{"1", "a-", "4"}, {"2", "c", "6"}}));
    EXPECT_EQ(run("DELETE FROM item WHERE id = 1").result.rowsProcessed, 1);
    EXPECT_EQ(rows("SELECT n, what FROM trail ORDER BY what"), (Rows{{"5", "down to 4"}, {"7", "down to 6"}, {"1", "gone a-"}}));
}

TEST_F(RowTriggersTest, FireInOraclesOrder)
{
    noting("t_bs", "BEFORE INSERT OR UPDATE");
    noting("t_br1", "BEFORE INSERT OR UPDATE", "FOR EACH ROW");
    noting("t_ar", "AFTER INSERT OR UPDATE", "FOR EACH ROW");
    noting("t_br2", "BEFORE INSERT OR UPDATE", "FOR EACH ROW");
    noting("t_as", "AFTER INSERT OR UPDATE");
    noting("t_br3", "BEFORE INSERT OR UPDATE", "FOR EACH ROW FOLLOWS t_br1");
    noting("t_off", "BEFORE INSERT OR UPDATE", "FOR EACH ROW DISABLE");
    run("INSERT INTO item SELECT level, 'n' || level, level FROM dual CONNECT BY level <= 2");
    EXPECT_EQ(trail(), (Rows{{"t_bs"}, {"t_br1"}, {"t_br3"}, {"t_br2"}, {"t_ar"}, {"t_br1"}, {"t_br3"}, {"t_br2"}, {"t_ar"}, {"t_as"}}));
    EXPECT_EQ(value("SELECT status FROM user_triggers WHERE trigger_name = 'T_OFF'"), "DISABLED");
}

TEST_F(RowTriggersTest, AFailingTriggerUndoesTheWholeStatement)
{
    run("INSERT INTO item VALUES (1, 'a', 1)");
    run("INSERT INTO item VALUES (2, 'b', 2)");
    noting("t_ar", "AFTER UPDATE", "FOR EACH ROW");
    run("CREATE OR REPLACE TRIGGER item_guard BEFORE UPDATE ON item FOR EACH ROW\nBEGIN\n"
        "  IF :old.id = 2 THEN RAISE_APPLICATION_ERROR(-20001, 'not this one'); END IF;\nEND;");
    OracleError e = error("UPDATE item SET qty = qty + 10");
    EXPECT_EQ(e.code(), 20001);
    EXPECT_NE(e.message().find("ORA-04088: error during execution of trigger 'SCOTT.ITEM_GUARD'"), std::string::npos) << e.message();
    EXPECT_EQ(rows("SELECT qty FROM item ORDER BY id"), (Rows{{"1"}, {"2"}}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM trail"), "0");
}

TEST_F(RowTriggersTest, PredicatesNameTheEventAndTheColumns)
{
    run("INSERT INTO item VALUES (1, 'a', 1)");
    run("CREATE OR REPLACE TRIGGER item_pred BEFORE INSERT OR UPDATE OR DELETE ON item FOR EACH ROW\nDECLARE w VARCHAR2(9);\nBEGIN\n"
        "  IF INSERTING THEN w := 'I'; ELSIF DELETING THEN w := 'D'; ELSIF UPDATING('QTY') THEN w := 'U qty'; ELSE w := 'U other'; END IF;\n"
        "  INSERT INTO trail VALUES (0, w);\nEND;");
    run("INSERT INTO item VALUES (2, 'b', 2)");
    run("UPDATE item SET qty = 3 WHERE id = 1");
    run("UPDATE item SET name = 'z' WHERE id = 1");
    run("DELETE FROM item WHERE id = 2");
    EXPECT_EQ(rows("SELECT what FROM trail"), (Rows{{"I"}, {"U qty"}, {"U other"}, {"D"}}));
}

TEST_F(RowTriggersTest, RowTriggersMayNotSeeTheirTableButStatementTriggersMay)
{
    run("INSERT INTO item VALUES (1, 'a', 1)");
    run("CREATE OR REPLACE TRIGGER item_count AFTER INSERT ON item\nDECLARE n NUMBER;\nBEGIN\n"
        "  SELECT COUNT(*) INTO n FROM item;\n  INSERT INTO trail VALUES (n, 'count');\nEND;");
    run("INSERT INTO item VALUES (2, 'b', 2)");
    EXPECT_EQ(value("SELECT n FROM trail"), "2");
    run("CREATE OR REPLACE TRIGGER item_self BEFORE UPDATE ON item FOR EACH ROW\nBEGIN\n"
        "  UPDATE item SET qty = 0 WHERE id = :new.id;\nEND;");
    OracleError e = error("UPDATE item SET qty = 5");
    EXPECT_EQ(e.code(), 4091);
    EXPECT_NE(e.message().find("table SCOTT.ITEM is mutating, trigger/function may not see it"), std::string::npos) << e.message();
}

TEST_F(RowTriggersTest, CatalogFollowsTheTableAndTheEnabling)
{
    run("CREATE OR REPLACE TRIGGER item_bi BEFORE INSERT ON item FOR EACH ROW BEGIN :new.qty := 42; END;");
    noting("item_as", "AFTER DELETE");
    EXPECT_EQ(rows("SELECT trigger_name, trigger_type, triggering_event, table_name, status FROM user_triggers ORDER BY 1"),
              (Rows{{"ITEM_AS", "AFTER STATEMENT", "DELETE", "ITEM", "ENABLED"},
                    {"ITEM_BI", "BEFORE EACH ROW", "INSERT", "ITEM", "ENABLED"}}));
    run("ALTER TABLE item DISABLE ALL TRIGGERS");
    run("INSERT INTO item VALUES (1, 'a', 1)");
    EXPECT_EQ(value("SELECT status FROM user_triggers WHERE trigger_name = 'ITEM_BI'"), "DISABLED");
    run("ALTER TABLE item ENABLE ALL TRIGGERS");
    run("INSERT INTO item VALUES (2, 'b', 1)");
    EXPECT_EQ(rows("SELECT qty FROM item ORDER BY id"), (Rows{{"1"}, {"42"}}));
    run("ALTER TABLE item ADD (note VARCHAR2(10))");
    run("INSERT INTO item (id, name, note) VALUES (3, 'c', 'added')");
    EXPECT_EQ(rows("SELECT qty, note FROM item WHERE id = 3"), (Rows{{"42", "added"}}));
    run("DROP TABLE item");
    EXPECT_EQ(value("SELECT COUNT(*) FROM user_triggers"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM user_objects WHERE object_type = 'TRIGGER'"), "0");
}

TEST_F(RowTriggersTest, TriggersOnAnotherSchemasTable)
{
    run("CREATE USER app IDENTIFIED BY app");
    run("GRANT CREATE SESSION, CREATE TABLE, CREATE ANY TRIGGER, UNLIMITED TABLESPACE TO app");
    run("GRANT INSERT ON trail TO app");
    run("GRANT SELECT ON trail_seq TO app");
    auto app = driver->logOn(request("app", "app")).connection;
    run("CREATE TABLE orders (id NUMBER, total NUMBER)", {}, app.get());
    run("CREATE OR REPLACE TRIGGER scott.orders_audit AFTER INSERT ON app.orders FOR EACH ROW\nBEGIN\n"
        "  INSERT INTO trail VALUES (:new.id, 'order ' || :new.total);\nEND;",
        {}, app.get());
    EXPECT_EQ(rows("SELECT status FROM user_objects WHERE object_name = 'ORDERS_AUDIT'"), (Rows{{"VALID"}}));
    run("INSERT INTO orders VALUES (7, 99)", {}, app.get());
    run("COMMIT", {}, app.get());
    EXPECT_EQ(rows("SELECT n, what FROM trail"), (Rows{{"7", "order 99"}}));
    EXPECT_EQ(rows("SELECT trigger_name, table_owner, table_name FROM user_triggers"), (Rows{{"ORDERS_AUDIT", "APP", "ORDERS"}}));
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
