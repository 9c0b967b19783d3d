// Oracle functions and query forms install scripts use: RAW conversions, EXTRACT, TRANSLATE,
// NEXT_DAY, RATIO_TO_REPORT, analytic calls inside arithmetic, queries in parentheses.
#include "query_test_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

using OracleFunctionsTest = StaffTest;

TEST_F(OracleFunctionsTest, Values)
{
    const QueryCase cases[] = {
        {"SELECT HEXTORAW('4a6f') FROM dual", "4A6F"},
        {"SELECT RAWTOHEX(HEXTORAW('0a')) FROM dual", "0A"},
        {"SELECT UTL_RAW.CAST_TO_RAW('Hi!') FROM dual", "486921"},
        {"SELECT UTL_RAW.CAST_TO_VARCHAR2(UTL_RAW.CAST_TO_RAW('Привет')) FROM dual", "Привет"},
        {"SELECT utl_raw.cast_to_varchar2(hextoraw('414243')) FROM dual", "ABC"},
        {"SELECT HEXTORAW(NULL) FROM dual", "-"},
        {"SELECT TRANSLATE('SQL*Plus User''s Guide', ' */''', '___') FROM dual", "SQL_Plus_Users_Guide"},
        {"SELECT TRANSLATE('2KRW229', '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ', '9999999999XXXXXXXXXXXXXXXXXXXXXXXXXX') FROM dual",
         "9XXX999"},
        {"SELECT TRANSLATE('ёлка', 'ёл', 'ЕЛ') FROM dual", "ЕЛка"},
        {"SELECT TRANSLATE('abc', 'a', NULL) FROM dual", "-"},
        {"SELECT EXTRACT(YEAR FROM DATE '1998-03-07') || '/' || EXTRACT(MONTH FROM DATE '1998-03-07') || '/' || "
         "EXTRACT(DAY FROM DATE '1998-03-07') FROM dual",
         "1998/3/7"},
        {"SELECT EXTRACT(HOUR FROM TIMESTAMP '2020-01-02 13:14:15') * 100 + EXTRACT(MINUTE FROM TIMESTAMP '2020-01-02 13:14:15') "
         "FROM dual",
         "1314"},
        {"SELECT EXTRACT(YEAR FROM CAST(NULL AS DATE)) FROM dual", "-"},
        {"SELECT TO_CHAR(NEXT_DAY(DATE '2026-12-13', 'MONDAY'), 'YYYY-MM-DD') FROM dual", "2026-12-14"},
        {"SELECT TO_CHAR(NEXT_DAY(DATE '2026-12-14', 'mon'), 'YYYY-MM-DD') FROM dual", "2026-12-21"},
        {"SELECT TO_CHAR(NEXT_DAY(TO_DATE('2026-12-13 10:30', 'YYYY-MM-DD HH24:MI'), 'пятница'), 'YYYY-MM-DD HH24:MI') FROM dual",
         "2026-12-18 10:30"},
        {"SELECT name, ROUND(RATIO_TO_REPORT(pay) OVER (), 3) FROM staff WHERE dept = 10 ORDER BY id", "Ann .526;Cid .211;Fay .263"},
        {"SELECT name, 100 * RATIO_TO_REPORT(pay) OVER (PARTITION BY dept) FROM staff WHERE dept = 20 ORDER BY id", "Bob 75;Dan 25"},
        {"SELECT name, pay / SUM(pay) OVER (PARTITION BY dept) * 4 FROM staff WHERE dept = 20 ORDER BY id", "Bob 3;Dan 1"},
        {"SELECT name, pay - AVG(pay) OVER () + 1 FROM staff WHERE id < 3 ORDER BY id", "Ann 101;Bob -99"},
        {"(SELECT name FROM staff WHERE id = 1)", "Ann"},
        {"((SELECT name FROM staff WHERE id = 1))", "Ann"},
        {"(SELECT name FROM staff WHERE id = 1) UNION (SELECT name FROM staff WHERE id = 2)", "Ann;Bob"},
        {"((SELECT name FROM staff WHERE id < 3) MINUS (SELECT name FROM staff WHERE id = 2))", "Ann"},
        {"SELECT * FROM ((SELECT id FROM staff WHERE id < 3) UNION ALL (SELECT id FROM staff WHERE id = 6 ORDER BY 1)) ORDER BY 1",
         "1;2;6"},
    };
    for (const QueryCase& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
}

TEST_F(OracleFunctionsTest, Headings)
{
    EXPECT_EQ(headings("(SELECT id + 1, name FROM staff)"), (std::vector<std::string>{"ID+1", "NAME"}));
    EXPECT_EQ(headings("SELECT EXTRACT(YEAR FROM SYSDATE) FROM dual"), (std::vector<std::string>{"EXTRACT(YEARFROMSYSDATE)"}));
}

TEST_F(OracleFunctionsTest, Errors)
{
    const struct {
        const char* sql;
        const char* message;
    } cases[] = {
        {"SELECT HEXTORAW('XYZ') FROM dual", "ORA-01465: invalid hex number"},
        {"SELECT EXTRACT(HOUR FROM SYSDATE) FROM dual", "ORA-30076: invalid extract field for extract source"},
        {"SELECT EXTRACT(TIMEZONE_HOUR FROM SYSDATE) FROM dual", "ORA-30076: invalid extract field for extract source"},
        {"SELECT NEXT_DAY(SYSDATE, 'FUNDAY') FROM dual", "ORA-01846: not a valid day of the week"},
        {"SELECT RATIO_TO_REPORT(pay) FROM staff", "ORA-30484: missing window specification for this function"},
    };
    for (const auto& c : cases) EXPECT_EQ(error(c.sql).message(), c.message) << c.sql;
}

TEST_F(OracleFunctionsTest, DropTableCascadeConstraintsAndPurge)
{
    run("CREATE TABLE kids (id NUMBER, dept NUMBER, CONSTRAINT kids_dept_fk FOREIGN KEY (dept) REFERENCES depts (dept))");
    run("INSERT INTO kids VALUES (1, 10)");
    EXPECT_EQ(error("DROP TABLE depts").code(), 2449);
    run("DROP TABLE depts CASCADE CONSTRAINTS PURGE");
    run("INSERT INTO kids VALUES (2, 99)");
    EXPECT_EQ(value("SELECT count(*) FROM kids"), "2");
    run("DROP TABLE kids PURGE");
    EXPECT_EQ(error("SELECT * FROM kids").code(), 942);
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
