// INTERVAL values: literals, column types, datetime arithmetic, the conversion functions,
// EXTRACT of their fields, and RANGE windows with interval offsets; shown as Oracle shows them.
#include "query_test_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class IntervalTest : public StaffTest {
protected:
    void SetUp() override
    {
        StaffTest::SetUp();
        run("CREATE TABLE sales (d DATE, amt NUMBER)");
        for (const char* v : {"(DATE '2024-01-10', 1)", "(DATE '2024-01-31', 2)", "(DATE '2024-02-10', 4)",
                              "(DATE '2024-03-10', 8)", "(DATE '2025-02-10', 16)"})
            run(std::string("INSERT INTO sales VALUES ") + v);
    }
};

TEST_F(IntervalTest, LiteralsShowAsOracleShowsThem)
{
    const QueryCase cases[] = {
        {"SELECT INTERVAL '2' DAY FROM dual", "+02 00:00:00.000000"},
        {"SELECT INTERVAL '1-6' YEAR TO MONTH FROM dual", "+01-06"},
        {"SELECT INTERVAL '4 5:12:10.222' DAY TO SECOND(3) FROM dual", "+04 05:12:10.222"},
        {"SELECT INTERVAL '4 5:12' DAY TO MINUTE FROM dual", "+04 05:12:00.000000"},
        {"SELECT INTERVAL '15' MONTH, INTERVAL '-15' MONTH, INTERVAL '2' YEAR FROM dual", "+01-03 -01-03 +02-00"},
        {"SELECT INTERVAL '65' SECOND FROM dual", "+00 00:01:05.000000"},
        {"SELECT INTERVAL '400' DAY(3), INTERVAL '300' HOUR(3) FROM dual", "+400 00:00:00.000000 +12 12:00:00.000000"},
        {"SELECT INTERVAL '123-2' YEAR(3) TO MONTH FROM dual", "+123-02"},
    };
    for (const QueryCase& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
    const std::pair<const char*, int> errors[] = {
        {"SELECT INTERVAL '400' DAY FROM dual", 1873},
        {"SELECT INTERVAL '4 25:00' DAY TO MINUTE FROM dual", 1850},
        {"SELECT INTERVAL '4 5:60' DAY TO MINUTE FROM dual", 1851},
        {"SELECT INTERVAL '1-12' YEAR TO MONTH FROM dual", 1843},
        {"SELECT INTERVAL 'x' DAY FROM dual", 1867},
    };
    for (auto [sql, code] : errors) EXPECT_EQ(error(sql).code(), code) << sql;
}

TEST_F(IntervalTest, ConversionFunctionsGiveTheWidestPrecisions)
{
    const QueryCase cases[] = {
        {"SELECT numtoyminterval(1.5, 'YEAR') FROM dual", "+000000001-06"},
        {"SELECT numtoyminterval(27, 'month') FROM dual", "+000000002-03"},
        {"SELECT numtodsinterval(2, 'DAY') FROM dual", "+000000002 00:00:00.000000000"},
        {"SELECT numtodsinterval(100, 'MINUTE') FROM dual", "+000000000 01:40:00.000000000"},
        {"SELECT to_yminterval('01-02') FROM dual", "+000000001-02"},
        {"SELECT to_dsinterval('100 00:00:00') FROM dual", "+000000100 00:00:00.000000000"},
        {"SELECT numtodsinterval(NULL, 'DAY') FROM dual", "-"},
    };
    for (const QueryCase& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
    EXPECT_EQ(error("SELECT numtodsinterval(1, 'WEEK') FROM dual").code(), 1760);
    EXPECT_EQ(error("SELECT to_dsinterval('1 day') FROM dual").code(), 1867);
}

TEST_F(IntervalTest, DatetimeArithmetic)
{
    const QueryCase cases[] = {
        {"SELECT to_char(DATE '2024-01-31' + INTERVAL '1' DAY, 'YYYY-MM-DD') FROM dual", "2024-02-01"},
        {"SELECT to_char(DATE '2024-01-15' + INTERVAL '1-6' YEAR TO MONTH, 'YYYY-MM-DD') FROM dual", "2025-07-15"},
        {"SELECT to_char(DATE '2024-03-01' - INTERVAL '90' MINUTE, 'YYYY-MM-DD HH24:MI') FROM dual", "2024-02-29 22:30"},
        {"SELECT to_char(INTERVAL '1' MONTH + DATE '2024-02-29', 'YYYY-MM-DD') FROM dual", "2024-03-29"},
        {"SELECT to_char(DATE '2024-01-10' + numtoyminterval(2, 'MONTH'), 'YYYY-MM-DD') FROM dual", "2024-03-10"},
        {"SELECT TIMESTAMP '2024-03-01 10:00:00' - TIMESTAMP '2024-02-28 08:30:00' FROM dual", "+000000002 01:30:00.000000"},
        {"SELECT TIMESTAMP '2024-02-28 08:30:00' - TIMESTAMP '2024-03-01 10:00:00' FROM dual", "-000000002 01:30:00.000000"},
        {"SELECT DATE '2024-03-01' - DATE '2024-02-28' FROM dual", "2"},
        {"SELECT extract(HOUR FROM INTERVAL '1' DAY + INTERVAL '2' HOUR), extract(DAY FROM INTERVAL '1' DAY + INTERVAL '2' HOUR) FROM dual",
         "2 1"},
        {"SELECT extract(HOUR FROM numtodsinterval(1, 'DAY') * 1.5), extract(MONTH FROM numtoyminterval(1, 'YEAR') / 4) FROM dual",
         "12 3"},
        {"SELECT extract(MONTH FROM INTERVAL '1-6' YEAR TO MONTH - INTERVAL '7' MONTH) FROM dual", "11"},
    };
    for (const QueryCase& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
    EXPECT_EQ(error("SELECT DATE '2024-01-31' + INTERVAL '1' MONTH FROM dual").code(), 1839);
    EXPECT_EQ(error("SELECT INTERVAL '1' DAY - DATE '2024-01-31' FROM dual").code(), 932);
    EXPECT_EQ(error("SELECT INTERVAL '1' DAY + INTERVAL '1' MONTH FROM dual").code(), 932);
}

TEST_F(IntervalTest, ExtractReadsTheFields)
{
    const QueryCase cases[] = {
        {"SELECT extract(DAY FROM INTERVAL '4 5:12:10.222' DAY TO SECOND(3)), extract(HOUR FROM INTERVAL '4 5:12:10.222' DAY TO SECOND(3)),"
         " extract(MINUTE FROM INTERVAL '4 5:12:10.222' DAY TO SECOND(3)), extract(SECOND FROM INTERVAL '4 5:12:10.222' DAY TO SECOND(3)) FROM dual",
         "4 5 12 10.222"},
        {"SELECT extract(YEAR FROM INTERVAL '1-6' YEAR TO MONTH), extract(MONTH FROM INTERVAL '-1-6' YEAR TO MONTH) FROM dual", "1 -6"},
    };
    for (const QueryCase& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
    EXPECT_EQ(error("SELECT extract(YEAR FROM INTERVAL '2' DAY) FROM dual").code(), 30076);
}

TEST_F(IntervalTest, ColumnsShowTheirPrecisions)
{
    run("CREATE TABLE spans (id NUMBER, ym INTERVAL YEAR TO MONTH, ds INTERVAL DAY(3) TO SECOND(2))");
    run("INSERT INTO spans VALUES (1, INTERVAL '1-6' YEAR TO MONTH, numtodsinterval(100.5, 'HOUR'))");
    run("INSERT INTO spans VALUES (2, numtoyminterval(30, 'MONTH'), INTERVAL '2' DAY)");
    EXPECT_EQ(table("SELECT id, ym, ds FROM spans ORDER BY id"), "1 +01-06 +004 04:30:00.00;2 +02-06 +002 00:00:00.00");
    EXPECT_EQ(table("SELECT to_char(DATE '2024-01-01' + ds, 'YYYY-MM-DD HH24:MI') FROM spans WHERE id = 1"), "2024-01-05 04:30");
    EXPECT_EQ(table("SELECT data_type, data_length, data_precision, data_scale FROM user_tab_columns WHERE table_name = 'SPANS' "
                    "AND column_name <> 'ID' ORDER BY column_id"),
              "INTERVAL YEAR(2) TO MONTH 5 2 0;INTERVAL DAY(3) TO SECOND(2) 11 3 2");
    EXPECT_EQ(error("CREATE TABLE bad_span (x INTERVAL DAY TO MONTH)").code(), 902);
}

// The shown text of a negative or wider interval does not sort as its value: columns, literals
// and the conversion functions' results compare, sort, group and aggregate by value.
TEST_F(IntervalTest, IntervalsCompareByValue)
{
    run("CREATE TABLE spans (id NUMBER, ds INTERVAL DAY(3) TO SECOND(2), ym INTERVAL YEAR(3) TO MONTH)");
    for (const char* v : {"(1, INTERVAL '-2' DAY, INTERVAL '-1-2' YEAR TO MONTH)", "(2, INTERVAL '1' HOUR, INTERVAL '2' MONTH)",
                          "(3, INTERVAL '100' DAY(3), INTERVAL '100-0' YEAR(3) TO MONTH)", "(4, INTERVAL '-3' HOUR, INTERVAL '-3' MONTH)",
                          "(5, numtodsinterval(60, 'MINUTE'), numtoyminterval(2, 'MONTH'))"})
        run(std::string("INSERT INTO spans VALUES ") + v);
    const QueryCase cases[] = {
        {"SELECT id FROM spans ORDER BY ds, id", "1;4;2;5;3"},
        {"SELECT id FROM spans ORDER BY ym DESC, id", "3;2;5;4;1"},
        {"SELECT id FROM spans WHERE ds < INTERVAL '0' DAY ORDER BY id", "1;4"},
        {"SELECT id FROM spans WHERE ds = INTERVAL '100' DAY(3) OR ym = INTERVAL '-3' MONTH ORDER BY id", "3;4"},
        {"SELECT id FROM spans WHERE ds = INTERVAL '1' HOUR ORDER BY id", "2;5"},
        {"SELECT id FROM spans WHERE ds BETWEEN numtodsinterval(-1, 'DAY') AND INTERVAL '99' DAY ORDER BY id", "2;4;5"},
        {"SELECT id FROM spans WHERE ds = (SELECT max(ds) FROM spans) OR ym = (SELECT min(ym) FROM spans) ORDER BY id", "1;3"},
        {"SELECT count(DISTINCT ds), count(DISTINCT ym) FROM spans", "4 4"},
        {"SELECT count(*) FROM spans GROUP BY ym ORDER BY min(id)", "1;2;1;1"},
        {"SELECT max(v), min(v) FROM (SELECT numtodsinterval(-5, 'DAY') v FROM dual UNION ALL SELECT numtodsinterval(3, 'HOUR') FROM dual)",
         "+000000000 03:00:00.000000000 -000000005 00:00:00.000000000"},
        {"SELECT id FROM spans ORDER BY ds * 2, id", "1;4;2;5;3"},
        {"SELECT id FROM spans ORDER BY -ym, id", "3;2;5;4;1"},
        {"SELECT count(*) FROM dual WHERE INTERVAL '-1' DAY < INTERVAL '1' HOUR AND INTERVAL '100' DAY(3) > INTERVAL '99' DAY "
         "AND INTERVAL '1' DAY = INTERVAL '24' HOUR AND INTERVAL '-1-6' YEAR TO MONTH < INTERVAL '-1' YEAR",
         "1"},
    };
    for (const QueryCase& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
}

// CASE, NVL, DECODE, COALESCE, GREATEST and LEAST give intervals too: negative ones and ones of
// wider precisions sort, aggregate and compare by value.
TEST_F(IntervalTest, ChoicesAmongIntervalsCompareByValue)
{
    run("CREATE TABLE spans (id NUMBER, ds INTERVAL DAY(3) TO SECOND(2), alt INTERVAL DAY TO SECOND, ym INTERVAL YEAR(3) TO MONTH)");
    for (const char* v : {"(1, INTERVAL '100' DAY(3), INTERVAL '-2' DAY, INTERVAL '10-1' YEAR TO MONTH)",
                          "(2, INTERVAL '99' DAY, INTERVAL '5' DAY, INTERVAL '-1-0' YEAR TO MONTH)",
                          "(3, INTERVAL '-2 03:00:00' DAY TO SECOND, NULL, INTERVAL '100-11' YEAR(3) TO MONTH)",
                          "(4, INTERVAL '-3' HOUR, INTERVAL '1' HOUR, NULL)"})
        run(std::string("INSERT INTO spans VALUES ") + v);
    const QueryCase cases[] = {
        {"SELECT id FROM spans ORDER BY nvl(alt, ds)", "3;1;4;2"},
        {"SELECT id, CASE WHEN id > 2 THEN ds ELSE alt END c FROM spans ORDER BY 2 DESC",
         "2 +05 00:00:00.000000;4 -00 03:00:00.000000;1 -02 00:00:00.000000;3 -02 03:00:00.000000"},
        {"SELECT id FROM spans ORDER BY coalesce(ym, INTERVAL '0' MONTH), id", "2;4;1;3"},
        {"SELECT max(nvl(alt, ds)), min(coalesce(alt, ds)) FROM spans", "+05 00:00:00.000000 -02 03:00:00.000000"},
        {"SELECT max(decode(id, 4, INTERVAL '0' MONTH, ym)), min(nvl2(ym, ym, NULL)) FROM spans", "+100-11 -01-00"},
        {"SELECT id FROM spans WHERE nvl(alt, ds) < nvl(ds, alt) ORDER BY id", "1;2"},
        {"SELECT id FROM spans WHERE nvl(alt, ds) < INTERVAL '0' DAY ORDER BY id", "1;3"},
        {"SELECT id FROM spans WHERE CASE WHEN id < 3 THEN ds END > INTERVAL '99 12' DAY TO HOUR ORDER BY id", "1"},
        {"SELECT greatest(ds, alt), least(ds, alt) FROM spans WHERE id IN (1, 4) ORDER BY id",
         "+100 00:00:00.000000 -02 00:00:00.000000;+00 01:00:00.000000 -00 03:00:00.000000"},
        {"SELECT count(*) FROM spans GROUP BY nvl(alt, ds) HAVING nvl(alt, ds) = INTERVAL '5' DAY", "1"},
        {"SELECT decode(ds, INTERVAL '99' DAY, 'hit', 'miss') FROM spans WHERE id = 2", "hit"},
    };
    for (const QueryCase& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
}

// Differences of timestamps are intervals too, negative ones among them.
TEST_F(IntervalTest, DifferencesSortByValue)
{
    run("CREATE TABLE ev (id NUMBER, t1 TIMESTAMP, t2 TIMESTAMP)");
    for (const char* v : {"(1, TIMESTAMP '2024-01-01 00:00:00', TIMESTAMP '2024-01-03 00:00:00')",
                          "(2, TIMESTAMP '2024-01-05 00:00:00', TIMESTAMP '2024-01-01 00:00:00')",
                          "(3, TIMESTAMP '2024-01-02 00:00:00', TIMESTAMP '2024-01-02 01:00:00')"})
        run(std::string("INSERT INTO ev VALUES ") + v);
    const QueryCase cases[] = {
        {"SELECT id FROM ev ORDER BY t2 - t1", "2;3;1"},
        {"SELECT id, t2 - t1 d FROM ev ORDER BY d DESC FETCH FIRST 1 ROW ONLY", "1 +000000002 00:00:00.000000"},
        {"SELECT max(t2 - t1), min(t2 - t1) FROM ev", "+000000002 00:00:00.000000 -000000004 00:00:00.000000"},
        {"SELECT id FROM (SELECT id, t2 - t1 d FROM ev) ORDER BY d", "2;3;1"},
        {"SELECT count(*) FROM ev GROUP BY t2 - t1 ORDER BY t2 - t1", "1;1;1"},
    };
    for (const QueryCase& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
}

TEST_F(IntervalTest, CastsAndDatetimeDifferences)
{
    const QueryCase cases[] = {
        {"SELECT CAST('1-2' AS INTERVAL YEAR TO MONTH), CAST(' -3-11 ' AS INTERVAL YEAR(3) TO MONTH) FROM dual", "+01-02 -003-11"},
        {"SELECT CAST('1 02:00:00' AS INTERVAL DAY TO SECOND) FROM dual", "+01 02:00:00.000000"},
        {"SELECT CAST(INTERVAL '100' DAY(3) AS INTERVAL DAY(3) TO SECOND(0)) FROM dual", "+100 00:00:00"},
        {"SELECT CAST(numtodsinterval(30.5, 'HOUR') AS INTERVAL DAY TO SECOND(2)) FROM dual", "+01 06:30:00.00"},
        {"SELECT (TIMESTAMP '2024-03-01 10:00:00' - TIMESTAMP '2024-02-28 08:30:00') DAY TO SECOND FROM dual", "+02 01:30:00.000000"},
        {"SELECT (DATE '2024-03-01' - DATE '2024-02-28') DAY(3) TO SECOND(0) FROM dual", "+002 00:00:00"},
        {"SELECT (DATE '2024-07-15' - DATE '2023-01-15') YEAR TO MONTH, (DATE '2023-01-15' - DATE '2024-07-15') YEAR TO MONTH FROM dual",
         "+01-06 -01-06"},
        {"SELECT (DATE '2024-02-29' - DATE '2024-01-31') YEAR TO MONTH, (DATE '2024-03-30' - DATE '2024-01-01') YEAR(3) TO MONTH FROM dual",
         "+00-01 +000-03"},
        {"SELECT -INTERVAL '1' DAY, - INTERVAL '-1-6' YEAR TO MONTH, -numtoyminterval(2, 'MONTH') FROM dual",
         "-01 00:00:00.000000 +01-06 -000000000-02"},
        {"SELECT to_char(DATE '2024-01-10' - -INTERVAL '1' DAY, 'YYYY-MM-DD') FROM dual", "2024-01-11"},
    };
    for (const QueryCase& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
    const std::pair<const char*, int> errors[] = {
        {"SELECT CAST('x' AS INTERVAL DAY TO SECOND) FROM dual", 1867},
        {"SELECT CAST('1-2' AS INTERVAL DAY TO MONTH) FROM dual", 902},
        {"SELECT CAST(5 AS INTERVAL DAY TO SECOND) FROM dual", 932},
        {"SELECT (DATE '2024-12-31' - DATE '2024-01-01') DAY TO SECOND FROM dual", 1873},
    };
    for (auto [sql, code] : errors) EXPECT_EQ(error(sql).code(), code) << sql;
    run("CREATE TABLE moved (x INTERVAL DAY TO SECOND(0))");
    run("INSERT INTO moved VALUES (-numtodsinterval(1, 'DAY'))");
    run("INSERT INTO moved VALUES ((TIMESTAMP '2024-01-02 06:00:00' - TIMESTAMP '2024-01-01 00:00:00') DAY TO SECOND)");
    EXPECT_EQ(table("SELECT x FROM moved ORDER BY x"), "-01 00:00:00;+01 06:00:00");
    // a unary minus before a column negates an interval as it does a number
    EXPECT_EQ(table("SELECT -x FROM moved ORDER BY x"), "+000000001 00:00:00.000000000;-000000001 06:00:00.000000000");
    EXPECT_EQ(table("SELECT -amt, -(amt + 1), -amt * 2, 3 - -amt FROM sales WHERE amt = 2"), "-2 -3 -4 5");
}

TEST_F(IntervalTest, RangeWindowsTakeIntervalOffsets)
{
    const QueryCase cases[] = {
        {"SELECT sum(amt) OVER (ORDER BY d RANGE BETWEEN INTERVAL '1' MONTH PRECEDING AND CURRENT ROW) FROM sales ORDER BY d",
         "1;3;7;12;16"},
        {"SELECT sum(amt) OVER (ORDER BY d RANGE INTERVAL '1' YEAR PRECEDING) FROM sales ORDER BY d", "1;3;7;15;28"},
        {"SELECT sum(amt) OVER (ORDER BY d RANGE NUMTOYMINTERVAL(1, 'year') PRECEDING) FROM sales ORDER BY d", "1;3;7;15;28"},
        {"SELECT sum(amt) OVER (ORDER BY d RANGE BETWEEN INTERVAL '20' DAY PRECEDING AND CURRENT ROW) FROM sales ORDER BY d",
         "1;2;6;8;16"},
        {"SELECT sum(amt) OVER (ORDER BY d RANGE BETWEEN CURRENT ROW AND NUMTODSINTERVAL(21, 'DAY') FOLLOWING) FROM sales ORDER BY d",
         "3;6;4;8;16"},
        {"SELECT sum(amt) OVER (ORDER BY d DESC RANGE INTERVAL '1' YEAR PRECEDING) FROM sales ORDER BY d", "15;14;28;24;16"},
    };
    for (const QueryCase& c : cases) EXPECT_EQ(table(c.sql), c.want) << c.sql;
    EXPECT_EQ(table("SELECT sum(amt) OVER (ORDER BY d RANGE NUMTOYMINTERVAL(2 * (1 + 2), 'month') PRECEDING) FROM sales ORDER BY d"),
              "1;3;7;15;16");
    // a bind variable's value is the offset's number
    for (const char* type : {"n", "t"}) {
        Value twenty = *type == 'n' ? Value::integer(20) : Value::text("20");
        Rows got = rows("SELECT sum(amt) OVER (ORDER BY d RANGE BETWEEN NUMTODSINTERVAL(:n, 'DAY') PRECEDING AND CURRENT ROW) "
                        "FROM sales ORDER BY d",
                        {bind("n", twenty, *type == 'n' ? otInteger : otString)});
        std::string sums;
        for (auto& row : got) sums += (sums.empty() ? "" : ";") + row[0];
        EXPECT_EQ(sums, "1;2;6;8;16") << type;
    }
    EXPECT_EQ(error("SELECT sum(amt) OVER (ORDER BY d RANGE numtodsinterval(amt, 'DAY') PRECEDING) FROM sales").code(), 3001);
    EXPECT_EQ(error("SELECT sum(amt) OVER (ORDER BY d RANGE numtodsinterval(:n, 'WEEK') PRECEDING) FROM sales").code(), 1760);
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
