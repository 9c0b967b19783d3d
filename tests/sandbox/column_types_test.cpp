// Values against their column's type: dates read by Oracle's rules, numbers to their precision
// and scale, strings to their length.
#include "sandbox_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

using ColumnTypesTest = SandboxTest;

TEST_F(ColumnTypesTest, DatesFollowOracleStringToDateRules)
{
    struct Case {
        const char* expr;
        const char* want;
    };
    const Case cases[] = {
        {"TO_DATE('13-JUL-87', 'dd-mm-rr')", "1987-07-13"},
        {"TO_DATE('13-JULY-1987', 'dd-mon-yyyy')", "1987-07-13"},
        {"TO_DATE('17-12-1980', 'dd-mm-yy')", "1980-12-17"},
        {"TO_DATE('2-4-1981', 'dd-mm-yyyy')", "1981-04-02"},
        {"TO_DATE('13-JUL-87', 'dd-mm-rr') - 85", "1987-04-19"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(value(std::string("SELECT TO_CHAR(") + c.expr + ", 'YYYY-MM-DD') FROM dual"), c.want) << c.expr;
    EXPECT_EQ(error("SELECT TO_DATE('13-XYZ-87', 'dd-mm-rr') FROM dual").code(), 1843);
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test

namespace tvx::oracle::sandbox::test {
namespace {

class StoredValuesTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        run("ALTER SESSION SET NLS_DATE_FORMAT = 'DD.MM.RR'");
        run("CREATE TABLE ty (n3 NUMBER(3), n52 NUMBER(5,2), v5 VARCHAR2(5), c3 CHAR(3), d DATE, i INTEGER)");
    }
};

TEST_F(StoredValuesTest, WrongValuesAreRefused)
{
    struct Case {
        const char* sql;
        int code;
    };
    const Case cases[] = {
        {"INSERT INTO ty (n3) VALUES (1234)", 1438},
        {"INSERT INTO ty (n52) VALUES (999.996)", 1438},
        {"INSERT INTO ty (n52) VALUES ('abc')", 1722},
        {"INSERT INTO ty (v5) VALUES ('abcdefgh')", 12899},
        {"INSERT INTO ty (d) VALUES ('garbage')", 1858},
        {"INSERT INTO ty (d) VALUES ('17.13.80')", 1843},
        {"INSERT INTO ty (d) VALUES ('17.12.80 extra')", 1830},
    };
    for (const Case& c : cases) EXPECT_EQ(error(c.sql).code(), c.code) << c.sql;
    run("INSERT INTO ty (n3) VALUES (1)");
    EXPECT_EQ(error("UPDATE ty SET n3 = 1000").code(), 1438);
    EXPECT_EQ(value("SELECT count(*) FROM ty"), "1");
}

TEST_F(StoredValuesTest, ValuesTakeTheColumnsForm)
{
    run("INSERT INTO ty (n3, n52, c3, d, i) VALUES (123.4, 123.456, 'a', '17.12.80', 2.5)");
    Rows r = rows("SELECT n3, n52, '[' || c3 || ']', TO_CHAR(d, 'YYYY-MM-DD'), i FROM ty");
    EXPECT_EQ(r, (Rows{{"123", "123.46", "[a  ]", "1980-12-17", "3"}}));
    EXPECT_EQ(value("SELECT count(*) FROM ty WHERE d = TO_DATE('1980-12-17', 'YYYY-MM-DD')"), "1");
    run("UPDATE ty SET n52 = 2.345, c3 = 'bb'");
    EXPECT_EQ(rows("SELECT n52, c3 || '|' FROM ty"), (Rows{{"2.35", "bb |"}}));
    run("ALTER TABLE ty ADD (extra NUMBER(4,1))");
    run("UPDATE ty SET extra = 3.14159");
    EXPECT_EQ(value("SELECT extra FROM ty"), "3.1");
    run("ALTER TABLE ty DROP COLUMN extra");
    run("ALTER TABLE ty RENAME TO ty2");
    run("UPDATE ty2 SET n52 = 1.234");
    EXPECT_EQ(value("SELECT n52 FROM ty2"), "1.23");
}

TEST_F(StoredValuesTest, NumbersKeepTheirDecimalDigits)
{
    struct Case {
        const char* expr;
        const char* want;
    };
    const Case cases[] = {
        {"ROUND(1.005, 2)", "1.01"},       {"ROUND(2.675, 2)", "2.68"},       {"ROUND(-1.005, 2)", "-1.01"},
        {"ROUND(0.285, 2)", ".29"},       {"TRUNC(1.999, 2)", "1.99"},       {"ROUND(1234.5678, -2)", "1200"},
        {"ROUND(0.335 * 3, 2)", "1.01"},   {"ROUND(99.995, 2)", "100"},       {"TRUNC(-7.77, 1)", "-7.7"},
        {"ROUND(0.001234567, 5)", ".00123"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(value(std::string("SELECT TO_CHAR(") + c.expr + ") FROM dual"), c.want) << c.expr;

    run("CREATE TABLE money (plain NUMBER, cents NUMBER(10,2), whole NUMBER(5))");
    run("INSERT INTO money VALUES (0.1 * 3, 1.005, 2.5)");
    run("INSERT INTO money VALUES (0.1 + 0.2, 0.335 * 3, -2.5)");
    EXPECT_EQ(rows("SELECT plain, cents, whole FROM money"), (Rows{{".3", "1.01", "3"}, {".3", "1.01", "-3"}}));
    // a kept value equals the literal it was computed to be
    EXPECT_EQ(value("SELECT count(*) FROM money WHERE plain = 0.3 AND cents = 1.01"), "2");
    run("UPDATE money SET plain = plain * 1.1");
    EXPECT_EQ(value("SELECT count(*) FROM money WHERE plain = 0.33"), "2");
    // the fix of one value leaves the row's NULLs alone
    run("INSERT INTO money (plain) VALUES (0.7 * 3)");
    EXPECT_EQ(value("SELECT count(*) FROM money WHERE plain = 2.1 AND cents IS NULL AND whole IS NULL"), "1");
    EXPECT_EQ(error("INSERT INTO money (cents) VALUES (99999999.995)").code(), 1438);
    EXPECT_EQ(error("INSERT INTO money (whole) VALUES (99999.5)").code(), 1438);
    run("INSERT INTO money (cents) VALUES (99999999.994)");
    EXPECT_EQ(value("SELECT MAX(cents) FROM money"), "99999999.99");
}

class TimestampsTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        run("ALTER SESSION SET NLS_TIMESTAMP_FORMAT = 'YYYY-MM-DD HH24:MI:SSXFF'");
        run("CREATE TABLE ts (t6 TIMESTAMP, t3 TIMESTAMP(3), t0 TIMESTAMP(0))");
    }
};

TEST_F(TimestampsTest, ValuesRoundToTheColumnsPrecision)
{
    run("INSERT INTO ts VALUES (TIMESTAMP '2024-03-01 09:15:30.1234567', TIMESTAMP '2024-03-01 09:15:30.1235', "
        "TIMESTAMP '2024-03-01 09:15:30.5')");
    run("INSERT INTO ts VALUES (TO_TIMESTAMP('31-DEC-2019 23.59.59.999999700', 'DD-MON-YYYY HH24.MI.SS.FF'), "
        "TO_TIMESTAMP('09-FEB-2019 04.18.49.864753324', 'DD-MON-YYYY HH24.MI.SS.FF'), '2024-03-01 09:15:29')");
    EXPECT_EQ(rows("SELECT t6, t3, t0 FROM ts"),
              (Rows{{"2024-03-01 09:15:30.123457", "2024-03-01 09:15:30.124", "2024-03-01 09:15:31"},
                    {"2020-01-01 00:00:00.000000", "2019-02-09 04:18:49.865", "2024-03-01 09:15:29"}}));
    EXPECT_EQ(value("SELECT TO_CHAR(t3, 'SS.FF6') FROM ts WHERE t0 > TIMESTAMP '2024-03-01 09:15:30'"), "30.124000");
    EXPECT_EQ(value("SELECT TO_CHAR(TO_TIMESTAMP('2024-03-01 10:11:12.5'), 'HH24:MI:SS.FF2') FROM dual"), "10:11:12.50");
    EXPECT_EQ(value("SELECT count(*) FROM ts WHERE t6 = TIMESTAMP '2024-03-01 09:15:30.123457'"), "1");
}

TEST_F(TimestampsTest, SevenToNineDigitsStay)
{
    run("CREATE TABLE t9 (t TIMESTAMP(9), t7 TIMESTAMP(7))");
    run("INSERT INTO t9 VALUES (TO_TIMESTAMP('09-FEB-2019 04.18.49.864253324', 'DD-MON-YYYY HH24.MI.SS.FF'), "
        "TIMESTAMP '2024-03-01 09:15:30.123456789')");
    EXPECT_EQ(rows("SELECT t, t7 FROM t9"), (Rows{{"2019-02-09 04:18:49.864253324", "2024-03-01 09:15:30.1234568"}}));
    EXPECT_EQ(value("SELECT TO_CHAR(t, 'SS.FF9') || ' ' || TO_CHAR(t, 'FF3') || ' ' || TO_CHAR(t7, 'FF') FROM t9"),
              "49.864253324 864 123456800");
    EXPECT_EQ(value("SELECT count(*) FROM t9 WHERE t = TIMESTAMP '2019-02-09 04:18:49.864253324'"), "1");
    EXPECT_EQ(value("SELECT count(*) FROM t9 WHERE t > TIMESTAMP '2019-02-09 04:18:49.864253'"), "1");
    EXPECT_EQ(value("SELECT EXTRACT(SECOND FROM t) FROM t9"), "49.864253324");
}

TEST_F(StoredValuesTest, SumsOfMoneyAreExact)
{
    run("CREATE TABLE m (amt NUMBER(10,2), q INTEGER)");
    run("INSERT INTO m WITH RECURSIVE n(i) AS (SELECT 1 FROM dual UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
        "SELECT 0.01, 2 FROM n");
    EXPECT_EQ(rows("SELECT SUM(amt), AVG(amt), SUM(q), SUM(amt * q) FROM m"), (Rows{{"1000", ".01", "200000", "2000"}}));
    EXPECT_NE(value("SELECT TOTAL(amt) FROM m"), "1000");  // SQLite's own adding, for contrast
    EXPECT_EQ(value("SELECT SUM(amt) FROM m WHERE amt IS NULL"), "");
    EXPECT_EQ(value("SELECT MAX(s) FROM (SELECT SUM(amt) OVER (ORDER BY rowid ROWS BETWEEN 2 PRECEDING AND CURRENT ROW) s FROM m)"),
              ".03");
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
