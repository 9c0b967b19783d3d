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

TEST_F(RowTriggersTest, MergeFiresRowTriggersForEachOfItsSteps)
{
    run("INSERT INTO item VALUES (1, 'a', 1)");
    run("INSERT INTO item VALUES (2, 'b', 2)");
    run("CREATE TABLE delta (id NUMBER, qty NUMBER)");
    for (const char* d : {"(1, 10)", "(2, 0)", "(3, 30)"}) run(std::string("INSERT INTO delta VALUES ") + d);
    run("CREATE OR REPLACE TRIGGER item_br BEFORE INSERT OR UPDATE OR DELETE ON item FOR EACH ROW\nDECLARE w CHAR(1) := 'D';\nBEGIN\n"
        "  IF INSERTING THEN :new.name := 'new'; w := 'I';\n  ELSIF UPDATING THEN :new.name := :old.name || '+'; w := 'U';\n  END IF;\n"
        "  INSERT INTO trail VALUES (trail_seq.NEXTVAL, w || NVL(:new.id, :old.id));\nEND;");
    noting("item_ar", "AFTER INSERT OR UPDATE OR DELETE", "FOR EACH ROW");
    auto merge = [&] {
        return run("MERGE INTO item t USING delta d ON (t.id = d.id) WHEN MATCHED THEN UPDATE SET t.qty = d.qty "
                   "DELETE WHERE t.qty = 0 WHEN NOT MATCHED THEN INSERT (id, qty) VALUES (d.id, d.qty)")
            .result.rowsProcessed;
    };
    EXPECT_EQ(merge(), 3);
    EXPECT_EQ(rows("SELECT id, name, qty FROM item ORDER BY id"), (Rows{{"1", "a+", "10"}, {"3", "new", "30"}}));
    EXPECT_EQ(rows("SELECT what FROM trail ORDER BY what"),
              (Rows{{"D2"}, {"I3"}, {"U1"}, {"U2"}, {"item_ar"}, {"item_ar"}, {"item_ar"}, {"item_ar"}}));
    // a trigger's failure on the last step undoes the steps before it
    run("CREATE OR REPLACE TRIGGER item_no BEFORE INSERT ON item FOR EACH ROW BEGIN RAISE_APPLICATION_ERROR(-20002, 'no'); END;");
    run("INSERT INTO delta VALUES (4, 40)");
    EXPECT_EQ(error("MERGE INTO item t USING delta d ON (t.id = d.id) WHEN MATCHED THEN UPDATE SET t.qty = 7 "
                    "WHEN NOT MATCHED THEN INSERT (id, name, qty) VALUES (d.id, 'x', d.qty)")
                  .code(),
              20002);
    EXPECT_EQ(rows("SELECT id, qty FROM item ORDER BY id"), (Rows{{"1", "10"}, {"3", "30"}}));
}

TEST_F(RowTriggersTest, RowsAForeignKeyChangesFireTheirTablesTriggers)
{
    run("CREATE TABLE part (id NUMBER PRIMARY KEY, item_id NUMBER REFERENCES item ON DELETE CASCADE, "
        "spare_of NUMBER REFERENCES item ON DELETE SET NULL)");
    run("INSERT INTO item VALUES (1, 'a', 1)");
    run("INSERT INTO item VALUES (2, 'b', 2)");
    for (const char* p : {"(10, 1, 2)", "(11, 1, NULL)", "(20, 2, 1)"}) run(std::string("INSERT INTO part VALUES ") + p);
    run("CREATE OR REPLACE TRIGGER part_br BEFORE DELETE OR UPDATE ON part FOR EACH ROW\nDECLARE w VARCHAR2(40) := 'del ';\nBEGIN\n"
        "  IF UPDATING('SPARE_OF') THEN w := 'upd spare ' || :old.spare_of || '>' || NVL(TO_CHAR(:new.spare_of), 'null') || ' '; END IF;\n"
        "  INSERT INTO trail VALUES (trail_seq.NEXTVAL, w || :old.id);\nEND;");
    run("CREATE OR REPLACE TRIGGER part_ad AFTER DELETE ON part FOR EACH ROW\nBEGIN\n"
        "  INSERT INTO trail VALUES (trail_seq.NEXTVAL, 'gone ' || :old.id);\nEND;");
    // a child's trigger failing undoes the parent's delete too
    run("CREATE OR REPLACE TRIGGER part_keep BEFORE DELETE ON part FOR EACH ROW\nBEGIN\n"
        "  IF :old.id = 11 THEN RAISE_APPLICATION_ERROR(-20003, 'keep 11'); END IF;\nEND;");
    OracleError e = error("DELETE FROM item WHERE id = 1");
    EXPECT_EQ(e.code(), 20003) << e.message();
    EXPECT_EQ(value("SELECT COUNT(*) || '/' || COUNT(spare_of) FROM part"), "3/2");
    EXPECT_EQ(value("SELECT COUNT(*) FROM item"), "2");
    run("DROP TRIGGER part_keep");
    run("DELETE FROM trail");
    // the parent without row triggers of its own, then with one
    EXPECT_EQ(run("DELETE FROM item WHERE id = 1").result.rowsProcessed, 1);
    EXPECT_EQ(rows("SELECT what FROM trail ORDER BY what"),
              (Rows{{"del 10"}, {"del 11"}, {"gone 10"}, {"gone 11"}, {"upd spare 1>null 20"}}));
    EXPECT_EQ(rows("SELECT id, item_id, spare_of FROM part"), (Rows{{"20", "2", ""}}));
    run("DELETE FROM trail");
    noting("item_ad", "AFTER DELETE", "FOR EACH ROW");
    EXPECT_EQ(run("DELETE FROM item").result.rowsProcessed, 1);
    EXPECT_EQ(trail(), (Rows{{"del 20"}, {"gone 20"}, {"item_ad"}}));
}

TEST_F(RowTriggersTest, DmlThroughAViewCountsTheRowsItsTriggerTook)
{
    run("INSERT INTO item VALUES (1, 'a', 1)");
    run("INSERT INTO item VALUES (2, 'b', 2)");
    run("CREATE VIEW item_v AS SELECT id, name FROM item");
    run("CREATE OR REPLACE TRIGGER item_v_io INSTEAD OF INSERT OR UPDATE OR DELETE ON item_v FOR EACH ROW\nBEGIN\n"
        "  INSERT INTO trail VALUES (NVL(:new.id, :old.id), 'view');\nEND;");
    struct Case {
        const char* sql;
        long long rows;
    } cases[] = {
        {"INSERT INTO item_v VALUES (3, 'c')", 1},
        {"INSERT INTO item_v SELECT id + 10, name FROM item", 2},
        {"INSERT INTO item_v SELECT id, name FROM item WHERE 1 = 0", 0},
        {"UPDATE item_v SET name = 'z'", 2},
        {"UPDATE item_v SET name = 'z' WHERE id = 2", 1},
        {"DELETE FROM item_v WHERE id > 0", 2},
    };
    long long fired = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.sql).result.rowsProcessed, c.rows) << c.sql;
        fired += c.rows;
    }
    EXPECT_EQ(value("SELECT COUNT(*) FROM trail"), std::to_string(fired));
}

TEST_F(RowTriggersTest, ATriggerThatDoesNotCompileIsKeptInvalidAndStopsItsDml)
{
    run("INSERT INTO item VALUES (1, 'a', 1)");
    struct Case {
        const char* name;
        const char* body;
    } cases[] = {
        {"ITEM_SYNTAX", "BEGIN :new.qty := ; END;"},
        {"ITEM_UNKNOWN", "BEGIN :new.qty := no_such_thing; END;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = run(std::string("CREATE OR REPLACE TRIGGER ") + c.name + " BEFORE UPDATE ON item FOR EACH ROW\n" + c.body);
        EXPECT_TRUE(o.result.warningFlags & kWarningCompilationErrors);
        EXPECT_EQ(value(std::string("SELECT status FROM user_objects WHERE object_name = '") + c.name + "'"), "INVALID");
        EXPECT_EQ(value(std::string("SELECT triggering_event || ' ' || table_name FROM user_triggers WHERE trigger_name = '") + c.name +
                        "'"),
                  "UPDATE ITEM");
        EXPECT_NE(value(std::string("SELECT COUNT(*) FROM user_errors WHERE name = '") + c.name + "'"), "0");
        OracleError e = error("UPDATE item SET qty = 2");
        EXPECT_EQ(e.code(), 4098);
        EXPECT_NE(e.message().find(std::string("trigger 'SCOTT.") + c.name + "' is invalid and failed re-validation"), std::string::npos)
            << e.message();
        run("INSERT INTO item VALUES (2, 'b', 2)");  // not an event of the trigger
        run("DELETE FROM item WHERE id = 2");
        run(std::string("CREATE OR REPLACE TRIGGER ") + c.name + " BEFORE UPDATE ON item FOR EACH ROW BEGIN :new.qty := 7; END;");
        EXPECT_EQ(run("UPDATE item SET qty = 2").result.rowsProcessed, 1);
        EXPECT_EQ(value("SELECT qty FROM item"), "7");
        run(std::string("DROP TRIGGER ") + c.name);
    }
}

TEST_F(RowTriggersTest, NewHoldsTheValuesAsTheColumnsWillKeepThem)
{
    run("CREATE TABLE pay (amount NUMBER(8,2), whole NUMBER(3), paid DATE)");
    run("CREATE OR REPLACE TRIGGER pay_bi BEFORE INSERT OR UPDATE ON pay FOR EACH ROW\nBEGIN\n"
        "  INSERT INTO trail VALUES (trail_seq.NEXTVAL, :new.amount || ' ' || :new.whole || ' ' || TO_CHAR(:new.paid, 'YYYY-MM-DD'));\n"
        "  :new.amount := :new.amount + 0.001;\nEND;");
    // the rounding of what the trigger left is no UPDATE of Oracle's
    run("CREATE OR REPLACE TRIGGER pay_au AFTER UPDATE ON pay FOR EACH ROW\nBEGIN\n"
        "  INSERT INTO trail VALUES (trail_seq.NEXTVAL, 'updated');\nEND;");
    run("ALTER SESSION SET nls_date_format = 'DD.MM.YYYY'");
    run("INSERT INTO pay VALUES (10.456, 2.5, '03.02.2024')");
    run("UPDATE pay SET amount = amount / 3, whole = 7.4, paid = '29.02.2024'");
    EXPECT_EQ(trail(), (Rows{{"10.46 3 2024-02-03"}, {"3.49 7 2024-02-29"}, {"updated"}}));
    EXPECT_EQ(rows("SELECT amount, whole, TO_CHAR(paid, 'YYYY-MM-DD') FROM pay"), (Rows{{"3.49", "7", "2024-02-29"}}));
}

TEST_F(RowTriggersTest, ManyRowsFailAtTheFirstRowThatFails)
{
    run("CREATE TABLE nums (n NUMBER PRIMARY KEY, twice NUMBER)");
    struct Case {
        int trap;       // the row whose trigger divides by zero; 0: none
        int duplicate;  // the row that is there already; 0: none
        int code;
    } cases[] = {{0, 0, 0}, {90, 70, 1}, {30, 70, 1476}, {99, 0, 1476}, {0, 100, 1}, {2, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.trap) + " " + std::to_string(c.duplicate));
        run("CREATE OR REPLACE TRIGGER nums_bi BEFORE INSERT ON nums FOR EACH ROW\nBEGIN\n"
            "  :new.twice := CASE WHEN :new.n = " + std::to_string(c.trap) + " THEN 1 / 0 ELSE :new.n * 2 END;\nEND;");
        if (c.duplicate) run("INSERT INTO nums VALUES (" + std::to_string(c.duplicate) + ", 0)");
        const char* insert = "INSERT INTO nums (n) SELECT level FROM dual CONNECT BY level <= 100";
        if (c.code) {
            EXPECT_EQ(error(insert).code(), c.code);
            EXPECT_EQ(value("SELECT COUNT(*) FROM nums"), c.duplicate ? "1" : "0");
        } else {
            EXPECT_EQ(run(insert).result.rowsProcessed, 100);
            EXPECT_EQ(value("SELECT COUNT(*) || ' ' || SUM(twice) FROM nums WHERE twice = n * 2"), "100 10100");
        }
        run("ROLLBACK");
    }
}

TEST_F(RowTriggersTest, ReturningIntoGivesTheRowAsTheTriggerLeftIt)
{
    run("INSERT INTO item VALUES (1, 'a', 1)");
    run("CREATE OR REPLACE TRIGGER item_bi BEFORE INSERT OR UPDATE ON item FOR EACH ROW BEGIN :new.qty := :new.qty * 10; END;");
    struct Case {
        const char* sql;
        std::string value;
    } cases[] = {
        {"INSERT INTO item VALUES (2, 'b', 2) RETURNING qty INTO :q", "20"},
        {"UPDATE item SET qty = 3 WHERE id = 1 RETURNING qty INTO :q", "30"},
        {"DELETE FROM item WHERE id = 2 RETURNING qty INTO :q", "20"},
    };
    for (const Case& c : cases) {
        run(c.sql, {bind("Q", Value::text("old"))});
        ASSERT_EQ(lastBinds.size(), 1u);
        EXPECT_EQ(lastBinds[0].value.asText(), c.value) << c.sql;
    }
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
