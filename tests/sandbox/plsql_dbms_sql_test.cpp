// DBMS_SQL's numbered cursors, as the PL/SQL Packages and Types Reference describes them: PARSE
// runs DDL at once; a query is bound, executed, fetched row by row and read column by column.
#include "plsql_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class PlsqlDbmsSqlTest : public PlsqlTest {};

TEST_F(PlsqlDbmsSqlTest, ParseBindExecuteFetchAndDescribe)
{
    expectPrinted({
        {"DECLARE c INTEGER := DBMS_SQL.OPEN_CURSOR; n INTEGER;\n"
         "BEGIN DBMS_SQL.PARSE(c, 'CREATE TABLE kv (k NUMBER(5), v VARCHAR2(20))', DBMS_SQL.NATIVE);\n"
         "  DBMS_SQL.PARSE(c, 'INSERT INTO kv SELECT level, ''v'' || level FROM dual CONNECT BY level <= :n', DBMS_SQL.NATIVE);\n"
         "  DBMS_SQL.BIND_VARIABLE(c, ':n', 3); n := DBMS_SQL.EXECUTE(c);\n"
         "  DBMS_SQL.CLOSE_CURSOR(c); DBMS_OUTPUT.PUT_LINE(n || ' ' || CASE WHEN c IS NULL THEN 'closed' END); END;",
         "3 closed\n"},
        {"DECLARE c INTEGER := DBMS_SQL.OPEN_CURSOR; k NUMBER; v VARCHAR2(20); n INTEGER;\n"
         "BEGIN DBMS_SQL.PARSE(c, 'SELECT k, v FROM kv WHERE k >= :lo ORDER BY k', DBMS_SQL.NATIVE);\n"
         "  DBMS_SQL.BIND_VARIABLE(c, 'lo', 2); DBMS_SQL.DEFINE_COLUMN(c, 1, k); DBMS_SQL.DEFINE_COLUMN(c, 2, v, 20);\n"
         "  n := DBMS_SQL.EXECUTE(c);\n"
         "  WHILE DBMS_SQL.FETCH_ROWS(c) > 0 LOOP DBMS_SQL.COLUMN_VALUE(c, 1, k); DBMS_SQL.COLUMN_VALUE(c, 2, v);\n"
         "    DBMS_OUTPUT.PUT_LINE(k || '=' || v); END LOOP;\n"
         "  DBMS_OUTPUT.PUT_LINE(DBMS_SQL.LAST_ROW_COUNT); DBMS_SQL.CLOSE_CURSOR(c); END;",
         "2=v2\n3=v3\n2\n"},
        {"DECLARE c INTEGER := DBMS_SQL.OPEN_CURSOR; n INTEGER; d DBMS_SQL.DESC_TAB;\n"
         "BEGIN DBMS_SQL.PARSE(c, 'SELECT k, v FROM kv', DBMS_SQL.NATIVE); n := DBMS_SQL.EXECUTE(c);\n"
         "  DBMS_SQL.DESCRIBE_COLUMNS(c, n, d);\n"
         "  FOR i IN 1 .. n LOOP DBMS_OUTPUT.PUT_LINE(d(i).col_name || ' ' || d(i).col_type || ' ' || d(i).col_max_len); END LOOP;\n"
         "  DBMS_OUTPUT.PUT_LINE(CASE WHEN DBMS_SQL.IS_OPEN(c) THEN 'open' END); DBMS_SQL.CLOSE_CURSOR(c);\n"
         "  DBMS_OUTPUT.PUT_LINE(CASE WHEN NOT DBMS_SQL.IS_OPEN(c) THEN 'not open' END); END;",
         "K 2 22\nV 1 20\nopen\nnot open\n"},
        {"DECLARE c INTEGER := DBMS_SQL.OPEN_CURSOR; n INTEGER;\n"
         "BEGIN DBMS_SQL.PARSE(c, 'SELECT k FROM kv WHERE k = :x', DBMS_SQL.NATIVE); n := DBMS_SQL.EXECUTE(c); END;",
         "ORA-01008: not all variables bound"},
        {"DECLARE n INTEGER; BEGIN n := DBMS_SQL.EXECUTE(42); END;", "ORA-29471: DBMS_SQL access denied"},
    });
}

TEST_F(PlsqlDbmsSqlTest, VariableValueReadsABlocksOutBinds)
{
    expectPrinted({
        {"DECLARE c INTEGER := DBMS_SQL.OPEN_CURSOR; n INTEGER; total NUMBER; msg VARCHAR2(20);\n"
         "BEGIN DBMS_SQL.PARSE(c, 'BEGIN :total := :a + :b; :msg := ''sum''; END;', DBMS_SQL.NATIVE);\n"
         "  DBMS_SQL.BIND_VARIABLE(c, ':a', 2); DBMS_SQL.BIND_VARIABLE(c, ':b', 3);\n"
         "  DBMS_SQL.BIND_VARIABLE(c, ':total', total); DBMS_SQL.BIND_VARIABLE(c, ':msg', msg, 20);\n"
         "  n := DBMS_SQL.EXECUTE(c); DBMS_SQL.VARIABLE_VALUE(c, ':total', total); DBMS_SQL.VARIABLE_VALUE(c, 'msg', msg);\n"
         "  DBMS_OUTPUT.PUT_LINE(msg || ' ' || total);\n"
         "  BEGIN DBMS_SQL.VARIABLE_VALUE(c, 'nope', msg); EXCEPTION WHEN OTHERS THEN DBMS_OUTPUT.PUT_LINE(SQLCODE); END; END;",
         "sum 5\n-1006\n"},
        {"DECLARE c INTEGER := DBMS_SQL.OPEN_CURSOR; n INTEGER; total NUMBER;\n"
         "BEGIN DBMS_SQL.PARSE(c, 'BEGIN :total := :a * 10; END;', DBMS_SQL.NATIVE);\n"
         "  DBMS_SQL.BIND_VARIABLE(c, ':a', 4); DBMS_SQL.BIND_VARIABLE(c, ':total', total);\n"
         "  n := DBMS_SQL.EXECUTE(c); DBMS_SQL.VARIABLE_VALUE(c, ':total', total); DBMS_OUTPUT.PUT_LINE(total); END;",
         "40\n"},
    });
}

TEST_F(PlsqlDbmsSqlTest, CursorNumbersAndCursorVariablesTurnIntoEachOther)
{
    run("CREATE TABLE kv (k NUMBER, v VARCHAR2(10))");
    run("INSERT INTO kv SELECT level, 'v' || level FROM dual CONNECT BY level <= 3");
    expectPrinted({
        // TO_REFCURSOR: parsed, bound and executed by number, fetched as a cursor variable
        {"DECLARE c INTEGER := DBMS_SQL.OPEN_CURSOR; n INTEGER; rc SYS_REFCURSOR; k NUMBER; v VARCHAR2(10);\n"
         "BEGIN DBMS_SQL.PARSE(c, 'SELECT k, v FROM kv WHERE k > :lo ORDER BY k', DBMS_SQL.NATIVE);\n"
         "  DBMS_SQL.BIND_VARIABLE(c, 'lo', 1); n := DBMS_SQL.EXECUTE(c); rc := DBMS_SQL.TO_REFCURSOR(c);\n"
         "  LOOP FETCH rc INTO k, v; EXIT WHEN rc%NOTFOUND; DBMS_OUTPUT.PUT_LINE(k || v); END LOOP; CLOSE rc;\n"
         "  DBMS_OUTPUT.PUT_LINE(CASE WHEN NOT DBMS_SQL.IS_OPEN(c) THEN 'number gone' END); END;",
         "2v2\n3v3\nnumber gone\n"},
        // TO_CURSOR_NUMBER: an opened cursor variable described and fetched by number
        {"DECLARE rc SYS_REFCURSOR; c INTEGER; n INTEGER; d DBMS_SQL.DESC_TAB; v VARCHAR2(10);\n"
         "BEGIN OPEN rc FOR SELECT v, k FROM kv ORDER BY k DESC; c := DBMS_SQL.TO_CURSOR_NUMBER(rc);\n"
         "  DBMS_SQL.DESCRIBE_COLUMNS(c, n, d); DBMS_OUTPUT.PUT_LINE(n || ' ' || d(1).col_name || ' ' || d(2).col_name);\n"
         "  DBMS_SQL.DEFINE_COLUMN(c, 1, v, 10);\n"
         "  WHILE DBMS_SQL.FETCH_ROWS(c) > 0 LOOP DBMS_SQL.COLUMN_VALUE(c, 1, v); DBMS_OUTPUT.PUT_LINE(v); END LOOP;\n"
         "  DBMS_SQL.CLOSE_CURSOR(c); END;",
         "2 V K\nv3\nv2\nv1\n"},
    });
}

TEST_F(PlsqlDbmsSqlTest, ArraysBindOneRunPerElementAndFetchInBatches)
{
    run("CREATE TABLE kv (k NUMBER, v VARCHAR2(10))");
    expectPrinted({
        {"DECLARE c INTEGER := DBMS_SQL.OPEN_CURSOR; n INTEGER; ks DBMS_SQL.NUMBER_TABLE; vs DBMS_SQL.VARCHAR2_TABLE;\n"
         "BEGIN FOR i IN 1 .. 5 LOOP ks(i) := i; vs(i) := 'v' || i; END LOOP;\n"
         "  DBMS_SQL.PARSE(c, 'INSERT INTO kv VALUES (:k, :v)', DBMS_SQL.NATIVE);\n"
         "  DBMS_SQL.BIND_ARRAY(c, ':k', ks); DBMS_SQL.BIND_ARRAY(c, ':v', vs);\n"
         "  n := DBMS_SQL.EXECUTE(c); DBMS_OUTPUT.PUT_LINE(n);\n"
         "  DBMS_SQL.BIND_ARRAY(c, ':k', ks, 2, 3); n := DBMS_SQL.EXECUTE(c); DBMS_OUTPUT.PUT_LINE(n);\n"
         "  DBMS_SQL.CLOSE_CURSOR(c); END;",
         "5\n2\n"},
        {"DECLARE c INTEGER := DBMS_SQL.OPEN_CURSOR; n INTEGER; ks DBMS_SQL.NUMBER_TABLE; vs DBMS_SQL.VARCHAR2_TABLE;\n"
         "BEGIN DBMS_SQL.PARSE(c, 'SELECT k, v FROM kv ORDER BY k, v', DBMS_SQL.NATIVE);\n"
         "  DBMS_SQL.DEFINE_ARRAY(c, 1, ks, 3, 10); DBMS_SQL.DEFINE_ARRAY(c, 2, vs, 3, 10); n := DBMS_SQL.EXECUTE(c);\n"
         "  LOOP n := DBMS_SQL.FETCH_ROWS(c); DBMS_SQL.COLUMN_VALUE(c, 1, ks); DBMS_SQL.COLUMN_VALUE(c, 2, vs);\n"
         "    DBMS_OUTPUT.PUT_LINE('fetched ' || n); EXIT WHEN n < 3; END LOOP;\n"
         "  DBMS_OUTPUT.PUT_LINE(ks.COUNT || ' ' || ks.FIRST || '..' || ks.LAST || ' ' || ks(12) || vs(16));\n"
         "  DBMS_SQL.CLOSE_CURSOR(c); END;",
         "fetched 3\nfetched 3\nfetched 1\n7 10..16 2v5\n"},
    });
}

// A statement given as lines: those from LB to UB, joined with line feeds when LFFLG is TRUE.
TEST_F(PlsqlDbmsSqlTest, ParseTakesAStatementAsLines)
{
    expectPrinted({
        {"DECLARE c INTEGER := DBMS_SQL.OPEN_CURSOR; a DBMS_SQL.VARCHAR2S;\n"
         "BEGIN a(1) := 'skipped'; a(2) := 'CREATE OR REPLACE PROCEDURE said IS q VARCHAR2(40) := ''x = :x'';';\n"
         "  a(3) := '-- a comment that the line feed ends'; a(4) := 'BEGIN DBMS_OUTPUT.PUT_LINE(q); END;';\n"
         "  DBMS_SQL.PARSE(c, a, 2, a.COUNT, TRUE, DBMS_SQL.NATIVE); DBMS_SQL.CLOSE_CURSOR(c);\n"
         "  EXECUTE IMMEDIATE 'BEGIN said; END;'; END;",
         "x = :x\n"},
        {"DECLARE c INTEGER := DBMS_SQL.OPEN_CURSOR; a DBMS_SQL.VARCHAR2A;\n"
         "BEGIN a(1) := 'CREATE TABLE '; a(2) := 'joined (n NUMBER)';\n"
         "  DBMS_SQL.PARSE(c, a, 1, 2, FALSE, DBMS_SQL.NATIVE); DBMS_SQL.CLOSE_CURSOR(c);\n"
         "  EXECUTE IMMEDIATE 'INSERT INTO joined VALUES (1)'; DBMS_OUTPUT.PUT_LINE(SQL%ROWCOUNT); END;",
         "1\n"},
    });
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
