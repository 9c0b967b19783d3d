// Collections as values: a copy shares its elements until one side changes, and rows fetched
// in bulk are held compactly; neither is visible to a program, which these tests pin.
#include "plsql_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class PlsqlCollectionStorageTest : public PlsqlTest {
protected:
    void SetUp() override
    {
        PlsqlTest::SetUp();
        run("CREATE TABLE src (id NUMBER, name VARCHAR2(20), born DATE, amount NUMBER)");
        run("INSERT INTO src VALUES (1, 'one', DATE '2020-01-02', 1.5)");
        run("INSERT INTO src VALUES (2, NULL, NULL, NULL)");
        run("INSERT INTO src VALUES (3, 'three', DATE '2020-03-04', -7)");
        run("CREATE TYPE cs_nums AS TABLE OF NUMBER");
        run("CREATE OR REPLACE PACKAGE cs IS TYPE rows_t IS TABLE OF src%ROWTYPE; r rows_t; "
            "END;");
        run("BEGIN SELECT * BULK COLLECT INTO cs.r FROM src ORDER BY id; END;");
    }
};

TEST_F(PlsqlCollectionStorageTest, AWriteToACopyLeavesTheOriginalAndTheOtherWayRound)
{
    expectPrinted({
        // scalars: each side changes, by element, DELETE, EXTEND and TRIM
        {"DECLARE TYPE t IS TABLE OF NUMBER; a t := t(1, 2, 3); b t; BEGIN b := a; b(1) := 10; a(2) := 20;\n"
         "  DBMS_OUTPUT.PUT_LINE(a(1) || ' ' || a(2) || ' ' || b(1) || ' ' || b(2));\n"
         "  b.DELETE(3); b.EXTEND(2); DBMS_OUTPUT.PUT_LINE(a.COUNT || ' ' || b.COUNT || ' ' || a(3));\n"
         "  a.TRIM(2); DBMS_OUTPUT.PUT_LINE(a.COUNT || ' ' || b.COUNT || ' ' || b(2)); END;",
         "1 20 10 2\n3 4 3\n1 4 2\n"},
        // records in a collection: a field written in the copy
        {"DECLARE a cs.rows_t := cs.r; BEGIN a(1).name := 'changed'; cs.r(3).id := 30; cs.r(2) := cs.r(3);\n"
         "  DBMS_OUTPUT.PUT_LINE(cs.r(1).name || ' ' || a(1).name || ' ' || cs.r(3).id || ' ' || a(3).id || ' ' || cs.r(2).name || NVL(a(2).name, '-'));\n"
         "  cs.r.TRIM; DBMS_OUTPUT.PUT_LINE(cs.r.COUNT || ' ' || a.COUNT); END;",
         "one changed 30 3 three-\n2 3\n"},
        // a collection in a record: the record's copy has its own
        {"DECLARE TYPE nums_t IS TABLE OF NUMBER; TYPE holder_t IS RECORD (tag VARCHAR2(10), nums nums_t); h holder_t; g holder_t;\n"
         "BEGIN h.nums := nums_t(1, 2); g := h; g.nums(1) := 9; g.nums.EXTEND;\n"
         "  h.nums.DELETE(2); DBMS_OUTPUT.PUT_LINE(h.nums.COUNT || ' ' || h.nums(1) || ' ' || g.nums.COUNT || ' ' || g.nums(1)); END;",
         "1 1 3 9\n"},
        // a collection in a record in a collection
        {"DECLARE TYPE nums_t IS TABLE OF NUMBER; TYPE holder_t IS RECORD (tag VARCHAR2(10), nums nums_t);\n"
         "  TYPE holders_t IS TABLE OF holder_t INDEX BY PLS_INTEGER; a holders_t; b holders_t;\n"
         "BEGIN a(1).tag := 'x'; a(1).nums := nums_t(5); b := a;\n"
         "  b(1).nums(1) := 6; b(1).nums.EXTEND; a(1).tag := 'y';\n"
         "  DBMS_OUTPUT.PUT_LINE(a(1).tag || a(1).nums(1) || a(1).nums.COUNT || ' ' || b(1).tag || b(1).nums(1) || b(1).nums.COUNT); END;",
         "y51 x62\n"},
        // an IN OUT parameter changes its argument and nothing the argument was copied from
        {"DECLARE TYPE t IS TABLE OF NUMBER; a t := t(1, 2); b t;\n"
         "  PROCEDURE p(x IN OUT t) IS BEGIN x(1) := 100; x.EXTEND; END;\n"
         "  FUNCTION f(x t) RETURN t IS y t := x; BEGIN y(2) := 200; RETURN y; END;\n"
         "BEGIN b := a; p(b); a := f(a);\n"
         "  DBMS_OUTPUT.PUT_LINE(a(1) || ' ' || a(2) || ' ' || a.COUNT || ' ' || b(1) || ' ' || b(2) || ' ' || b.COUNT); END;",
         "1 200 2 100 2 3\n"},
    });
}

TEST_F(PlsqlCollectionStorageTest, RowsFetchedInBulkReadAsTheyWereFetched)
{
    expectPrinted({
        {"DECLARE r cs.rows_t := cs.r; BEGIN\n"
         "  DBMS_OUTPUT.PUT_LINE(r.COUNT || ' ' || r.FIRST || ' ' || r.LAST || ' ' || r.NEXT(0) || ' ' || NVL(r.NEXT(3), -1)"
         " || ' ' || r.PRIOR(9) || ' ' || NVL(r.PRIOR(1), -1));\n"
         "  DBMS_OUTPUT.PUT_LINE(CASE WHEN r.EXISTS(3) AND NOT r.EXISTS(0) AND NOT r.EXISTS(4) THEN 'exists' END);\n"
         "  FOR i IN 1 .. r.COUNT LOOP DBMS_OUTPUT.PUT_LINE(r(i).id || ' ' || NVL(r(i).name, '-') || ' ' ||"
         " NVL(TO_CHAR(r(i).born, 'YYYY-MM-DD'), '-') || ' ' || NVL(TO_CHAR(r(i).amount), '-')); END LOOP; END;",
         "3 1 3 1 -1 3 -1\nexists\n1 one 2020-01-02 1.5\n2 - - -\n3 three 2020-03-04 -7\n"},
        // several targets, scalars, and FETCH ... LIMIT
        {"DECLARE TYPE ids_t IS TABLE OF NUMBER; TYPE names_t IS TABLE OF VARCHAR2(20); ids ids_t; names names_t;\n"
         "  CURSOR c IS SELECT name FROM src ORDER BY id;\n"
         "BEGIN SELECT id, name BULK COLLECT INTO ids, names FROM src ORDER BY id DESC;\n"
         "  DBMS_OUTPUT.PUT_LINE(ids(1) || ' ' || names(1) || ' ' || NVL(names(2), '-') || ' ' || names.COUNT);\n"
         "  OPEN c; FETCH c BULK COLLECT INTO names LIMIT 2; DBMS_OUTPUT.PUT_LINE(names.COUNT || ' ' || names(1) || ' ' || NVL(names(2), '-'));\n"
         "  FETCH c BULK COLLECT INTO names LIMIT 2; DBMS_OUTPUT.PUT_LINE(names.COUNT || ' ' || names(1)); CLOSE c;\n"
         "  SELECT name BULK COLLECT INTO names FROM src WHERE id > 5; DBMS_OUTPUT.PUT_LINE(names.COUNT); END;",
         "3 three - 3\n2 one -\n1 three\n0\n"},
        // reading past the rows, then changing them: they behave as any collection
        {"DECLARE r cs.rows_t := cs.r; BEGIN DBMS_OUTPUT.PUT_LINE(r(4).id); END;", "ORA-06533"},
        {"DECLARE r cs.rows_t := cs.r; BEGIN DBMS_OUTPUT.PUT_LINE(r(NULL).id); END;", "ORA-06502"},
        {"DECLARE r cs.rows_t := cs.r; BEGIN DBMS_OUTPUT.PUT_LINE(r(1).nosuch); END;", "ORA-06550"},
        {"DECLARE r cs.rows_t := cs.r; BEGIN r(2).name := 'two'; r.DELETE(1); r.EXTEND; r(4) := r(3); r(4).id := 4;\n"
         "  DBMS_OUTPUT.PUT_LINE(r.COUNT || ' ' || r.FIRST || ' ' || r(2).name || ' ' || r(4).id || ' ' || cs.r(2).id || NVL(cs.r(2).name, '-')); END;",
         "3 2 two 4 2-\n"},
        {"DECLARE r cs.rows_t := cs.r; BEGIN r.TRIM; r.EXTEND; r.DELETE(1);\n"
         "  DBMS_OUTPUT.PUT_LINE(r.COUNT || ' ' || r.FIRST || ' ' || r(2).id || ' ' || cs.r.COUNT || ' ' || cs.r(1).id); END;",
         "2 2 2 3 1\n"},
        {"DECLARE r cs.rows_t := cs.r; BEGIN r.DELETE; DBMS_OUTPUT.PUT_LINE(r.COUNT || ' ' || cs.r.COUNT || ' ' || NVL(r.FIRST, 0));\n"
         "  r.EXTEND; r(1) := cs.r(3); DBMS_OUTPUT.PUT_LINE(r.COUNT || ' ' || r(1).name); END;",
         "0 3 0\n1 three\n"},
        {"DECLARE r cs.rows_t := cs.r; n NUMBER; BEGIN SELECT COUNT(*) INTO n FROM TABLE(r) WHERE name IS NOT NULL;\n"
         "  DBMS_OUTPUT.PUT_LINE(n); END;", "2\n"},
        // multiset operators and a stored collection type's value
        {"DECLARE TYPE ids_t IS TABLE OF NUMBER; ids ids_t; BEGIN SELECT id BULK COLLECT INTO ids FROM src ORDER BY id;\n"
         "  ids := ids MULTISET UNION DISTINCT ids_t(3, 4); DBMS_OUTPUT.PUT_LINE(CARDINALITY(ids) || ' ' || ids(4)); END;", "4 4\n"},
        {"DECLARE n cs_nums; k NUMBER; BEGIN SELECT id BULK COLLECT INTO n FROM src ORDER BY id;\n"
         "  SELECT COUNT(*) INTO k FROM dual WHERE n = cs_nums(1, 2, 3); DBMS_OUTPUT.PUT_LINE(k); END;", "1\n"},
    });
}

TEST_F(PlsqlCollectionStorageTest, ForallInsertsRowsFetchedInBulk)
{
    run("CREATE TABLE dst AS SELECT * FROM src WHERE 1 = 0");
    expectPrinted({{"DECLARE r cs.rows_t := cs.r; BEGIN FORALL i IN 1 .. r.COUNT INSERT INTO dst VALUES (r(i).id, r(i).name, r(i).born, r(i).amount);\n"
                    "  DBMS_OUTPUT.PUT_LINE(SQL%ROWCOUNT); END;",
                    "3\n"}});
    EXPECT_EQ(rows("SELECT id, name, TO_CHAR(born, 'YYYY-MM-DD'), amount FROM dst ORDER BY id"),
              (Rows{{"1", "one", "2020-01-02", "1.5"}, {"2", "", "", ""}, {"3", "three", "2020-03-04", "-7"}}));
    expectPrinted({{"DECLARE r cs.rows_t := cs.r; BEGIN FORALL i IN INDICES OF r DELETE FROM dst WHERE id = r(i).id AND name = r(i).name;\n"
                    "  DBMS_OUTPUT.PUT_LINE(SQL%ROWCOUNT); END;",
                    "2\n"}});
    EXPECT_EQ(rows("SELECT id, name, TO_CHAR(born, 'YYYY-MM-DD'), amount FROM dst ORDER BY id"),
              (Rows{{"2", "", "", ""}}));
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
