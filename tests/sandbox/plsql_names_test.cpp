// Names in PL/SQL as Oracle resolves them: columns before variables in embedded SQL, block labels
// and subprogram names as qualifiers, loop labels on EXIT / CONTINUE, and nested tables that are
// atomically NULL until constructed.
#include "plsql_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class PlsqlNamesTest : public PlsqlTest {
protected:
    void SetUp() override
    {
        PlsqlTest::SetUp();
        run("CREATE TABLE emp (id NUMBER, name VARCHAR2(20), sal NUMBER)");
        run("INSERT INTO emp VALUES (1, 'KING', 5000)");
        run("INSERT INTO emp VALUES (2, 'SCOTT', 3000)");
    }
};

TEST_F(PlsqlNamesTest, ColumnsWinOverVariablesInSql)
{
    expectPrinted({
        {"DECLARE name VARCHAR2(20) := 'SCOTT'; n NUMBER;\n"
         "BEGIN SELECT COUNT(*) INTO n FROM emp WHERE name = name; DBMS_OUTPUT.PUT_LINE(n); END;", "2\n"},
        {"BEGIN <<blk>> DECLARE name VARCHAR2(20) := 'SCOTT'; n NUMBER;\n"
         "BEGIN SELECT COUNT(*) INTO n FROM emp WHERE name = blk.name; DBMS_OUTPUT.PUT_LINE(n); END; END;", "1\n"},
        {"DECLARE emp emp%ROWTYPE; BEGIN SELECT * INTO emp FROM emp WHERE emp.id = 1;\n"
         "  DBMS_OUTPUT.PUT_LINE(emp.name); END;", "KING\n"},
        {"DECLARE id NUMBER := 7; name VARCHAR2(20) := 'NEW';\n"
         "BEGIN INSERT INTO emp (id, name, sal) VALUES (id, name, 1); DBMS_OUTPUT.PUT_LINE(SQL%ROWCOUNT); END;", "1\n"},
        {"BEGIN <<b>> DECLARE sal NUMBER := 10; BEGIN UPDATE emp SET sal = sal + b.sal WHERE id = 7;\n"
         "  b.sal := 3; DBMS_OUTPUT.PUT_LINE(b.sal); END; END;", "3\n"},
    });
    EXPECT_EQ(rows("SELECT id, name, sal FROM emp WHERE id = 7"), (Rows{{"7", "NEW", "11"}}));
    run("CREATE OR REPLACE PROCEDURE count_id(id NUMBER) IS cnt NUMBER;\n"
        "BEGIN SELECT COUNT(*) INTO cnt FROM emp WHERE id = count_id.id; DBMS_OUTPUT.PUT_LINE(cnt); END;");
    expectPrinted({{"BEGIN count_id(1); END;", "1\n"}});
}

TEST_F(PlsqlNamesTest, LabelledExitAndContinueLeaveOuterLoops)
{
    expectPrinted({
        {"DECLARE total NUMBER := 0; BEGIN\n"
         "  <<rows>> FOR i IN 1..5 LOOP FOR j IN 1..5 LOOP\n"
         "    CONTINUE rows WHEN j > i; EXIT rows WHEN i = 4; total := total + j;\n"
         "  END LOOP; END LOOP rows;\n  DBMS_OUTPUT.PUT_LINE(total); END;", "10\n"},
        {"DECLARE n NUMBER := 0; BEGIN <<o>> LOOP WHILE TRUE LOOP n := n + 1; EXIT o WHEN n > 4; END LOOP; END LOOP;\n"
         "  DBMS_OUTPUT.PUT_LINE(n); END;", "5\n"},
        {"DECLARE n NUMBER := 0; BEGIN <<o>> FOR r IN (SELECT id FROM emp ORDER BY id) LOOP\n"
         "  FOR k IN 1..3 LOOP n := n + r.id; EXIT o WHEN r.id = 2; END LOOP; END LOOP;\n"
         "  DBMS_OUTPUT.PUT_LINE(n); END;", "5\n"},
    });
}

TEST_F(PlsqlNamesTest, NestedTablesAreAtomicallyNullUntilConstructed)
{
    expectPrinted({
        {"DECLARE TYPE nt IS TABLE OF NUMBER; v nt; BEGIN IF v IS NULL THEN DBMS_OUTPUT.PUT_LINE('null'); END IF;\n"
         "  v := nt(); v.EXTEND; v(1) := 4; DBMS_OUTPUT.PUT_LINE(v.COUNT || ' ' || v(1)); END;", "null\n1 4\n"},
        {"DECLARE TYPE nt IS TABLE OF NUMBER; v nt; BEGIN v.EXTEND; END;",
         "ORA-06531: Reference to uninitialized collection"},
        {"DECLARE TYPE va IS VARRAY(3) OF VARCHAR2(5); v va; BEGIN DBMS_OUTPUT.PUT_LINE(v.COUNT);\n"
         "EXCEPTION WHEN COLLECTION_IS_NULL THEN DBMS_OUTPUT.PUT_LINE(SQLCODE); END;", "-6531\n"},
        {"DECLARE TYPE nt IS TABLE OF NUMBER; v nt; BEGIN SELECT id BULK COLLECT INTO v FROM emp;\n"
         "  DBMS_OUTPUT.PUT_LINE(v.COUNT); END;", "2\n"},
        {"DECLARE TYPE ix IS TABLE OF NUMBER INDEX BY PLS_INTEGER; v ix; BEGIN DBMS_OUTPUT.PUT_LINE(v.COUNT); END;", "0\n"},
    });
}

TEST_F(PlsqlNamesTest, EveryExpressionLeftToSqlKeepsItsOwnText)
{
    // DATE literals and SQL-only expressions are evaluated by SQL; each must keep its own
    // statement, however alike the places they are evaluated from
    expectPrinted({{"DECLARE d1 DATE := DATE '2024-12-31'; d2 DATE := DATE '2024-01-01';\n"
                    "  t1 TIMESTAMP := TIMESTAMP '2024-03-01 10:00:00'; t2 TIMESTAMP := TIMESTAMP '2024-03-02 11:30:00';\n"
                    "BEGIN\n"
                    "  DBMS_OUTPUT.PUT_LINE(TO_CHAR(d1, 'YYYY-MM-DD') || ' ' || TO_CHAR(d2, 'YYYY-MM-DD'));\n"
                    "  DBMS_OUTPUT.PUT_LINE((d1 - d2) || ' ' || TRUNC(MONTHS_BETWEEN(d1, d2)) || ' ' || TO_CHAR(ADD_MONTHS(d2, 1), 'DD.MM.YYYY'));\n"
                    "  DBMS_OUTPUT.PUT_LINE(TO_CHAR(t1, 'DD HH24:MI') || ' ' || TO_CHAR(t2, 'DD HH24:MI'));\n"
                    "END;",
                    "2024-12-31 2024-01-01\n365 11 01.02.2024\n01 10:00 02 11:30\n"}});
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
