// Declarations real code uses: range subtypes, INTERVAL variables, PRAGMA INLINE, the hints
// after a function's RETURN type, and DBMS_UTILITY's answers about the database.
#include "plsql_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

using PlsqlDeclaredTypesTest = PlsqlTest;

TEST_F(PlsqlDeclaredTypesTest, RangeSubtypesRefuseValuesOutsideTheRange)
{
    expectPrinted({
        {"DECLARE SUBTYPE small_t IS PLS_INTEGER RANGE 1..10; v small_t := 10; BEGIN dbms_output.put_line(v); v := 11; END;",
         "ORA-06502: PL/SQL: numeric or value error"},
        {"DECLARE SUBTYPE digit IS NUMBER RANGE -1 .. 9; d digit; BEGIN d := -1; d := 8.6; dbms_output.put_line(d); "
         "d := NULL; dbms_output.put_line(nvl(to_char(d), 'null')); END;",
         "8.6\nnull\n"},
        {"DECLARE SUBTYPE digit IS NUMBER RANGE 0..9; PROCEDURE p(x digit) IS BEGIN NULL; END; BEGIN p(10); END;",
         "ORA-06502: PL/SQL: numeric or value error"},
    });
}

TEST_F(PlsqlDeclaredTypesTest, IntervalVariablesKeepTheirPrecisions)
{
    expectPrinted({
        {"DECLARE ds INTERVAL DAY TO SECOND := INTERVAL '1 02:03:04' DAY TO SECOND; "
         "ym INTERVAL YEAR(3) TO MONTH := INTERVAL '1-2' YEAR TO MONTH; ds2 INTERVAL DAY(3) TO SECOND(2); "
         "BEGIN ds2 := numtodsinterval(90, 'MINUTE'); dbms_output.put_line(ds); dbms_output.put_line(ym); "
         "dbms_output.put_line(ds2); dbms_output.put_line(to_char(DATE '2024-01-31' + ds, 'YYYY-MM-DD HH24:MI:SS')); "
         "dbms_output.put_line(to_char(DATE '2024-01-30' - ym, 'YYYY-MM-DD')); ds := ds + ds2; dbms_output.put_line(ds); END;",
         "+01 02:03:04.000000\n+001-02\n+000 01:30:00.00\n2024-02-01 02:03:04\n2022-11-30\n+01 03:33:04.000000\n"},
        {"DECLARE ds INTERVAL DAY(1) TO SECOND; BEGIN ds := numtodsinterval(12, 'DAY'); END;",
         "ORA-01873: the leading precision of the interval is too small"},
        {"DECLARE d DSINTERVAL_UNCONSTRAINED := numtodsinterval(1.5, 'DAY'); y YMINTERVAL_UNCONSTRAINED := '2-3'; "
         "t TIMESTAMP_UNCONSTRAINED := DATE '2024-01-01'; BEGIN dbms_output.put_line(d); dbms_output.put_line(y); "
         "dbms_output.put_line(to_char(t + d, 'YYYY-MM-DD HH24:MI')); END;",
         "+000000001 12:00:00.000000000\n+000000002-03\n2024-01-02 12:00\n"},
    });
}

TEST_F(PlsqlDeclaredTypesTest, PragmaInlineAndDatabaseFacts)
{
    run("CREATE TABLE prefs (name VARCHAR2(10), value VARCHAR2(10))");
    run("CREATE FUNCTION pref(n VARCHAR2) RETURN VARCHAR2 RESULT_CACHE RELIES_ON (prefs) PARALLEL_ENABLE IS "
        "v VARCHAR2(10); BEGIN SELECT max(value) INTO v FROM prefs WHERE name = n; RETURN v; END;");
    run("INSERT INTO prefs VALUES ('LEVEL', 'DEBUG')");
    expectPrinted({
        {"BEGIN dbms_output.put_line(pref('LEVEL')); END;", "DEBUG\n"},
        {"DECLARE FUNCTION twice(x NUMBER) RETURN NUMBER IS BEGIN RETURN 2 * x; END; v VARCHAR2(20); c VARCHAR2(20); "
         "BEGIN PRAGMA INLINE(twice, 'YES'); dbms_output.put_line(twice(4)); "
         "IF NOT dbms_utility.is_cluster_database THEN dbms_output.put_line('single instance'); END IF; "
         "dbms_utility.db_version(v, c); dbms_output.put_line(v); END;",
         "8\nsingle instance\n11.2.0.1.0\n"},
    });
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
