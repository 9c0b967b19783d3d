// Statements through the client library: column types, binds, errors, warnings, fetching.
#include "oci_fixture.h"
#include "oracle/drivers/oci/oci_columns.h"

namespace tvx::oracle::oci::test {
namespace {

using fake::FakeColumn;

TEST_F(OciTest, EveryColumnTypeShowsTheServersTextAndKind)
{
    struct Case {
        int type;
        const char* text;
        DataKind kind;
    };
    const Case cases[] = {
        {1, "VARCHAR2 text", DataKind::String},    {96, "CHAR      ", DataKind::String},
        {2, "-12.5", DataKind::Number},            {100, "1.5E+000", DataKind::Number},
        {12, "12-DEC-26", DataKind::Date},         {187, "12-DEC-26 10.20.30.123456 PM", DataKind::Date},
        {188, "12-DEC-26 10.20.30.000000 PM +01:00", DataKind::Date},
        {232, "12-DEC-26 10.20.30.000000 PM", DataKind::Date},
        {189, "+02-03", DataKind::String},         {190, "+01 02:03:04.000000", DataKind::String},
        {23, "DEADBEEF", DataKind::Raw},           {8, "a LONG value", DataKind::String},
        {24, "0A0B", DataKind::Raw},               {104, "AAAR3sAAEAAAACXAAA", DataKind::String},
    };
    std::vector<FakeColumn> columns;
    fake::FakeRow row;
    for (const Case& c : cases) {
        columns.push_back({"C" + std::to_string(c.type), DataKind::String, 0, c.type});
        row.push_back(c.text);
    }
    columns.push_back({"OBJ", DataKind::Other, 0, 108});
    row.push_back("ignored");
    columns.push_back({"ODD", DataKind::Other, 0, 58});  // a type code this driver does not know
    row.push_back("ignored");
    standin().columnTypes("OBJ=108:MDSYS.SDO_GEOMETRY");
    server->on("SELECT * FROM every_type").returns(columns, {row, fake::FakeRow(columns.size())});
    logOn();
    auto q = run("SELECT * FROM every_type");
    ASSERT_EQ(q->recordCount(), 2u);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].type);
        EXPECT_EQ(q->fieldText(static_cast<int>(i)), cases[i].text);
        EXPECT_EQ(q->field(static_cast<int>(i)).kind, cases[i].kind);
        EXPECT_EQ(q->field(static_cast<int>(i)).oracleType, cases[i].type);
    }
    EXPECT_EQ(q->fieldText(static_cast<int>(std::size(cases))), "(MDSYS.SDO_GEOMETRY)");
    EXPECT_EQ(q->fieldText(static_cast<int>(std::size(cases)) + 1), unsupportedTypeText(58));
    q->next();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(q->fieldIsNull(static_cast<int>(i)));
}

TEST_F(OciTest, RowsComeAThousandPerRoundTrip)
{
    server->on("SELECT n FROM big").generate({{"N", DataKind::Number}}, 2500, [](size_t r, RowStore& out) {
        out.addText(std::to_string(r));
    });
    logOn();
    Standin::get().resetCounters();
    auto q = run("SELECT n FROM big");
    EXPECT_EQ(q->recordCount(), 2500u);
    EXPECT_EQ(Standin::get().roundTrips(), 1u + 3u);  // execute, then 1000 + 1000 + 500 (with the end)
    q->first();
    for (int i = 0; i < 1234; ++i) q->next();
    EXPECT_EQ(q->fieldText(0), "1234");
}

TEST_F(OciTest, BindsGoInAndComeBackOut)
{
    server->on("BEGIN p(:S, :I, :F, :D, :N); END;")
        .completes(34)
        .out("S", Value::text("out text"))
        .out("I", Value::integer(-7))
        .out("F", Value::floating(2.25))
        .out("D", Value::date("2026-12-31 23:59:58"))
        .out("N", Value::null());
    logOn();
    Query q(&session);
    q.setSQL("BEGIN p(:S, :I, :F, :D, :N); END;");
    q.declareVariable("S", otString);
    q.declareVariable("I", otInteger);
    q.declareVariable("F", otFloat);
    q.declareVariable("D", otDate);
    q.declareVariable("N", otString);
    q.setVariable("S", Value::text("in text"));
    q.setVariable("I", Value::integer(1234567890123));
    q.setVariable("F", Value::floating(0.5));
    q.setVariable("D", Value::date("2001-02-03 04:05:06"));
    q.setVariable("N", Value::text("not null yet"));
    q.execute();
    EXPECT_EQ(q.functionCode(), 34);
    auto in = server->calls("execute").back().binds;
    ASSERT_EQ(in.size(), 5u);
    std::map<std::string, Value> seen;
    for (auto& b : in) seen[b.name] = b.value;
    EXPECT_EQ(seen["S"], Value::text("in text"));
    EXPECT_EQ(seen["I"], Value::integer(1234567890123));
    EXPECT_EQ(seen["F"], Value::floating(0.5));
    EXPECT_EQ(seen["D"], Value::date("2001-02-03 04:05:06"));
    EXPECT_EQ(q.getVariable("S"), Value::text("out text"));
    EXPECT_EQ(q.getVariable("I"), Value::integer(-7));
    EXPECT_EQ(q.getVariable("F"), Value::floating(2.25));
    EXPECT_EQ(q.getVariable("D"), Value::date("2026-12-31 23:59:58"));
    EXPECT_TRUE(q.getVariable("N").isNull());
}

TEST_F(OciTest, ErrorsKeepCodeTextAndCharacterOffset)
{
    // "é" is two bytes: the client counts bytes, the program characters.
    const std::string sql = "SELECT 'é', x FROM nowhere";
    server->on(sql).fails(942, "ORA-00942: table or view does not exist", 19);
    server->on("UPDATE t SET a = 1").completes(5, 3);
    logOn();
    Query q(&session);
    q.setSQL(sql);
    OracleError e = errorOf([&] { q.execute(); });
    EXPECT_EQ(e.code(), 942);
    EXPECT_EQ(e.message(), "ORA-00942: table or view does not exist");
    EXPECT_EQ(e.offset(), 19);
    EXPECT_EQ(q.errorPosition(), 20);
    auto u = run("UPDATE t SET a = 1");
    EXPECT_EQ(u->functionCode(), 5);
    EXPECT_EQ(u->rowsProcessed(), 3);
}

TEST_F(OciTest, AUnitStoredWithCompilationErrorsIsASuccessWithAWarning)
{
    server->on("CREATE OR REPLACE PROCEDURE broken AS BEGIN null END;").completes(24).warning(kWarningCompilationErrors);
    logOn();
    auto q = run("CREATE OR REPLACE PROCEDURE broken AS BEGIN null END;");
    EXPECT_EQ(q->warningFlags(), kWarningCompilationErrors);
    EXPECT_EQ(q->functionCode(), 24);
}

TEST_F(OciTest, LongValuesAndInvalidBytesNeverBreakAFetch)
{
    const std::string big(32768, 'x');
    const std::string huge(200000, 'L');  // past 64 KB: comes in pieces, whole
    server->on("SELECT * FROM odd")
        .returns({{"V", DataKind::String, 0, 1}, {"L", DataKind::String, 0, 8}, {"B", DataKind::String, 0, 1}},
                 {{big, huge, std::string("ok\xff\xfe") + "end"}});
    logOn();
    auto q = run("SELECT * FROM odd");
    EXPECT_EQ(q->fieldText(0), big);
    EXPECT_EQ(q->fieldText(1), huge);
    EXPECT_EQ(q->fieldText(2), "ok\xEF\xBF\xBD\xEF\xBF\xBD" "end");
}

// Rows are stored whole; a cell that is not valid UTF-8 is repaired on its own, even where the
// bytes of the whole row would read as valid text.
TEST_F(OciTest, RowsOfTextKeepNullsAndRepairEachCellOnItsOwn)
{
    struct Row {
        const char* cells[3];  // null: a NULL cell
        const char* shown[3];
    };
    static const Row rows[] = {
        {{"plain", nullptr, ""}, {"plain", nullptr, ""}},
        {{"Привет", "\xF0\x9F\x98\x80x", "ascii"}, {"Привет", "\xF0\x9F\x98\x80x", "ascii"}},
        {{"ok\xff", "fine", nullptr}, {"ok\xEF\xBF\xBD", "fine", nullptr}},
        {{"ab\xD0", "\x9F" "cd", "z"}, {"ab\xEF\xBF\xBD", "\xEF\xBF\xBD" "cd", "z"}},
    };
    server->on("SELECT * FROM mixed")
        .generate({{"A", DataKind::String}, {"B", DataKind::String}, {"C", DataKind::String}}, std::size(rows),
                  [](size_t r, RowStore& out) {
                      for (const char* cell : rows[r].cells)
                          cell ? out.addText(cell) : out.addNull();
                  });
    logOn();
    auto q = run("SELECT * FROM mixed");
    for (size_t r = 0; r < std::size(rows); ++r, q->next()) {
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << k);
            const char* shown = rows[r].shown[k];
            EXPECT_EQ(q->fieldIsNull(k), shown == nullptr);
            EXPECT_EQ(q->fieldText(k), shown ? shown : "");
        }
    }
}

TEST_F(OciTest, AConnectionDroppedMidFetchShowsTheSessionDisconnected)
{
    server->on("SELECT n FROM big").generate({{"N", DataKind::Number}}, 5000, [](size_t r, RowStore& out) {
        out.addText(std::to_string(r));
    }).failsAfterRows(1500, 3113, "end-of-file on communication channel");
    logOn();
    EXPECT_EQ(errorOf([&] { run("SELECT n FROM big"); }).code(), 3113);
    EXPECT_FALSE(session.connected());
    EXPECT_EQ(errorOf([&] { session.commit(); }).code(), kOraNotConnected);
}

TEST_F(OciTest, BreakStopsALongCallWhichFailsWithCancel)
{
    server->on("BEGIN long_call; END;").completes(34).delay(std::chrono::seconds(30));
    server->on("SELECT 1 FROM dual").returns({{"1", DataKind::Number}}, {{"1"}});
    logOn();
    std::thread breaker([&] {
        if (server->waitUntilDelaying())
            session.breakExecution();
    });
    OracleError e = errorOf([&] { run("BEGIN long_call; END;"); });
    breaker.join();
    EXPECT_EQ(e.code(), kOraCancelled);
    EXPECT_TRUE(session.connected());
    EXPECT_EQ(run("SELECT 1 FROM dual")->fieldText(0), "1");
}

TEST_F(OciTest, BreakStopsAFetchInProgress)
{
    server->on("SELECT n FROM slow").generate({{"N", DataKind::Number}}, 5000, [](size_t r, RowStore& out) {
        out.addText(std::to_string(r));
    }).delayPerFetch(std::chrono::seconds(30), 2);
    logOn();
    std::thread breaker([&] {
        if (server->waitUntilDelaying())
            session.breakExecution();
    });
    OracleError e = errorOf([&] { run("SELECT n FROM slow"); });
    breaker.join();
    EXPECT_EQ(e.code(), kOraCancelled);
    EXPECT_TRUE(session.connected());
}

TEST_F(OciTest, DbmsOutputComesInBatchesOfLines)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 300; ++i) lines.push_back(i == 7 ? "" : "line " + std::to_string(i));
    server->on("BEGIN chatty; END;").completes(34).dbmsOutput(lines);
    logOn();
    session.enableDbmsOutput(100000);
    run("BEGIN chatty; END;");
    Standin::get().resetCounters();
    std::vector<std::string> got;
    std::string line;
    while (session.getDbmsOutputLine(line)) got.push_back(line);
    EXPECT_EQ(got, lines);
    EXPECT_EQ(Standin::get().roundTrips(), 3u);  // 128 + 128 + 44 lines
    EXPECT_FALSE(session.getDbmsOutputLine(line));
}

}  // namespace
}  // namespace tvx::oracle::oci::test
