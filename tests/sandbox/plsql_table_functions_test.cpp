// Types of the schema (CREATE TYPE) and functions whose collections SQL reads as rows through
// TABLE(f(...)), pipelined ones among them.
#include "plsql_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class PlsqlTableFunctionsTest : public PlsqlTest {
protected:
    void SetUp() override
    {
        PlsqlTest::SetUp();
        run("CREATE OR REPLACE TYPE t_row AS OBJECT (id NUMBER, name VARCHAR2(20))");
        run("CREATE OR REPLACE TYPE t_rows AS TABLE OF t_row");
        run("CREATE OR REPLACE TYPE t_nums AS VARRAY(10) OF NUMBER");
        run("CREATE OR REPLACE FUNCTION gen(n NUMBER) RETURN t_rows PIPELINED IS\nBEGIN\n"
            "  FOR i IN 1 .. n LOOP PIPE ROW (t_row(i, 'row ' || i)); END LOOP;\n  RETURN;\nEND;");
        run("CREATE OR REPLACE FUNCTION squares(n NUMBER) RETURN t_nums IS r t_nums := t_nums();\nBEGIN\n"
            "  FOR i IN 1 .. n LOOP r.EXTEND; r(i) := i * i; END LOOP;\n  RETURN r;\nEND;");
        run("CREATE OR REPLACE PACKAGE feed IS\n  TYPE names IS TABLE OF VARCHAR2(10);\n"
            "  FUNCTION letters(s VARCHAR2) RETURN names PIPELINED;\nEND;");
        run("CREATE OR REPLACE PACKAGE BODY feed IS\n  FUNCTION letters(s VARCHAR2) RETURN names PIPELINED IS\n  BEGIN\n"
            "    FOR i IN 1 .. LENGTH(s) LOOP PIPE ROW (SUBSTR(s, i, 1)); END LOOP;\n  END;\nEND;");
        run("CREATE OR REPLACE TYPE splitter AS OBJECT (sep VARCHAR2(1),\n"
            "  STATIC FUNCTION parts(s VARCHAR2, d VARCHAR2) RETURN t_rows PIPELINED,\n"
            "  STATIC FUNCTION evens(n NUMBER) RETURN t_nums)");
        run("CREATE OR REPLACE TYPE BODY splitter IS\n"
            "  STATIC FUNCTION parts(s VARCHAR2, d VARCHAR2) RETURN t_rows PIPELINED IS k PLS_INTEGER := 0;\n"
            "  BEGIN\n    FOR r IN (SELECT REGEXP_SUBSTR(s, '[^' || d || ']+', 1, LEVEL) w FROM dual\n"
            "              CONNECT BY LEVEL <= REGEXP_COUNT(s, '[^' || d || ']+')) LOOP\n"
            "      k := k + 1; PIPE ROW (t_row(k, r.w));\n    END LOOP;\n  END;\n"
            "  STATIC FUNCTION evens(n NUMBER) RETURN t_nums IS r t_nums := t_nums();\n  BEGIN\n"
            "    FOR i IN 1 .. n LOOP r.EXTEND; r(i) := 2 * i; END LOOP;\n    RETURN r;\n  END;\nEND;");
    }
};

TEST_F(PlsqlTableFunctionsTest, SqlReadsTheRowsOfCollectionFunctions)
{
    struct Case {
        const char* sql;
        Rows rows;
    };
    const Case cases[] = {
        {"SELECT * FROM TABLE(gen(3))", {{"1", "row 1"}, {"2", "row 2"}, {"3", "row 3"}}},
        {"SELECT g.name FROM TABLE(gen(2)) g WHERE g.id > 1", {{"row 2"}}},
        {"SELECT column_value FROM TABLE(squares(4)) WHERE column_value > 4", {{"9"}, {"16"}}},
        {"SELECT COUNT(*) FROM TABLE(gen(0))", {{"0"}}},
        {"SELECT LISTAGG(column_value, ',') WITHIN GROUP (ORDER BY 1) FROM TABLE(feed.letters('abc'))", {{"a,b,c"}}},
        {"SELECT a.id, b.column_value FROM TABLE(gen(2)) a, TABLE(squares(a.id)) b ORDER BY 1, 2",
         {{"1", "1"}, {"2", "1"}, {"2", "4"}}},
        {"SELECT id, name FROM TABLE(splitter.parts('a b  c', ' '))", {{"1", "a"}, {"2", "b"}, {"3", "c"}}},
        {"SELECT SUM(column_value) FROM TABLE(splitter.evens(3))", {{"12"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(rows(c.sql), c.rows);
    }
}

TEST_F(PlsqlTableFunctionsTest, SchemaTypesWorkInPlsql)
{
    expectPrinted({
        {"DECLARE r t_row := t_row(7, 'seven'); l t_rows := t_rows(); BEGIN\n"
         "  l.EXTEND; l(1) := r; DBMS_OUTPUT.PUT_LINE(l(1).name || ' ' || l.COUNT); END;",
         "seven 1\n"},
        {"DECLARE r t_row; BEGIN r := t_row(1); END;", "ORA-06550: line 1, column 24:\nPLS-00306"},
        {"BEGIN PIPE ROW (1); END;", "ORA-06550: line 1, column 7:\nPLS-00629: PIPE statement cannot be used in non-pipelined functions"},
    });
}

TEST_F(PlsqlTableFunctionsTest, SqlInABlockReadsACollectionVariableAsRows)
{
    expectPrinted({
        {"DECLARE n t_nums := t_nums(5, 3, 4); s NUMBER;\nBEGIN\n"
         "  SELECT SUM(column_value) INTO s FROM TABLE(n); DBMS_OUTPUT.PUT_LINE('sum ' || s);\n"
         "  FOR r IN (SELECT column_value v FROM TABLE(CAST(n AS t_nums)) WHERE column_value > 3) LOOP\n"
         "    DBMS_OUTPUT.PUT_LINE(r.v); END LOOP;\nEND;",
         "sum 12\n5\n4\n"},
        {"DECLARE r t_rows := t_rows(t_row(2, 'it''s \"quoted\"'), t_row(1, NULL), t_row(3, 'три'));\n"
         "  CURSOR c IS SELECT id, NVL(name, '-') name FROM TABLE(r) ORDER BY id;\nBEGIN\n"
         "  FOR x IN c LOOP DBMS_OUTPUT.PUT_LINE(x.id || ':' || x.name); END LOOP;\n"
         "  r.DELETE; FOR x IN c LOOP DBMS_OUTPUT.PUT_LINE('none expected'); END LOOP;\nEND;",
         "1:-\n2:it's \"quoted\"\n3:три\n"},
        {"DECLARE n t_nums; k NUMBER; BEGIN SELECT COUNT(*) INTO k FROM TABLE(n); END;",
         "ORA-06531: Reference to uninitialized collection"},
    });
    // what was read came from the variable: the table of that name is not involved
    run("CREATE TABLE n (column_value NUMBER)");
    expectPrinted({{"DECLARE n t_nums := t_nums(1); k NUMBER; BEGIN SELECT COUNT(*) INTO k FROM TABLE(n);\n"
                    "  DBMS_OUTPUT.PUT_LINE(k); END;",
                    "1\n"}});
}

TEST_F(PlsqlTableFunctionsTest, DynamicSqlReadsACollectionBoundByUsing)
{
    expectPrinted({
        {"DECLARE n t_nums := t_nums(5, 3, 4); s NUMBER; c SYS_REFCURSOR; v NUMBER;\nBEGIN\n"
         "  EXECUTE IMMEDIATE 'SELECT SUM(column_value) FROM TABLE(:coll) WHERE column_value > :lim' INTO s USING n, 3;\n"
         "  DBMS_OUTPUT.PUT_LINE('sum ' || s);\n"
         "  OPEN c FOR 'SELECT column_value FROM table ( :x )' USING n;\n"
         "  LOOP FETCH c INTO v; EXIT WHEN c%NOTFOUND; DBMS_OUTPUT.PUT_LINE(v); END LOOP; CLOSE c;\nEND;",
         "sum 9\n5\n3\n4\n"},
        {"DECLARE r t_rows := t_rows(t_row(2, 'b'), t_row(1, 'a')); s VARCHAR2(20);\nBEGIN\n"
         "  EXECUTE IMMEDIATE 'SELECT name FROM TABLE(:r) WHERE id = 1' INTO s USING r; DBMS_OUTPUT.PUT_LINE(s);\nEND;",
         "a\n"},
        {"DECLARE n t_nums; k NUMBER; BEGIN EXECUTE IMMEDIATE 'SELECT COUNT(*) FROM TABLE(:c)' INTO k USING n; END;",
         "ORA-06531: Reference to uninitialized collection"},
    });
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
