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

}  // namespace
}  // namespace tvx::oracle::sandbox::test
