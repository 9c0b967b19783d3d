// Values that are big, national or broken: LONG and LONG RAW past 64 KB, NCLOB, bytes that are
// not UTF-8.
#include "oci_fixture.h"
#include "oracle/drivers/oci/oci_columns.h"

namespace tvx::oracle::oci::test {
namespace {

std::string pattern(size_t size, char first)
{
    std::string s(size, first);
    for (size_t i = 0; i < size; i += 997) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

TEST_F(OciTest, LongValuesComeWholeInPieces)
{
    // LONG, and LONG RAW as its hex digits; sizes around the piece boundaries, NULLs between.
    const size_t sizes[] = {0, 1, 65535, 65536, 65537, 300000, 3u << 20};
    std::vector<fake::FakeRow> rows;
    for (size_t n : sizes) {
        rows.push_back({pattern(n, 'L'), std::string(n * 2, 'A')});
        rows.push_back({std::nullopt, std::nullopt});
    }
    server->on("SELECT l, r FROM longs")
        .returns({{"L", DataKind::String, 0, 8}, {"R", DataKind::Raw, 0, 24}}, rows);
    logOn();
    auto q = run("SELECT l, r FROM longs");
    ASSERT_EQ(q->recordCount(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i, q->next()) {
        SCOPED_TRACE(i);
        if (!rows[i][0]) {
            EXPECT_TRUE(q->fieldIsNull(0));
            EXPECT_TRUE(q->fieldIsNull(1));
            continue;
        }
        EXPECT_TRUE(q->fieldText(0) == *rows[i][0]) << q->fieldText(0).size();
        EXPECT_TRUE(q->fieldText(1) == *rows[i][1]) << q->fieldText(1).size();
    }
}

// Each LONG value may grow to kLongLimit: a round trip gathers at most a few tens of MB, however
// many rows of a smaller first piece would fit.
TEST_F(OciTest, LongBatchesAreBoundedByMemoryNotRows)
{
    server->on("SELECT t FROM big_longs").generate({{"T", DataKind::String, 0, 8}}, 40, [](size_t r, RowStore& out) {
        out.addText(std::string(2u << 20, static_cast<char>('a' + r % 26)));
    });
    logOn();
    standin().resetCounters();
    auto q = run("SELECT t FROM big_longs");
    ASSERT_EQ(q->recordCount(), 40u);
    for (size_t r = 0; r < 39; ++r) q->next();
    EXPECT_TRUE(q->fieldText(0) == std::string(2u << 20, static_cast<char>('a' + 39 % 26)));
    EXPECT_GT(standin().largestFetchBytes(), 0u);
    EXPECT_LE(standin().largestFetchBytes(), 64u << 20);
}

TEST_F(OciTest, ManyRowsOfLongsCrossRoundTrips)
{
    server->on("SELECT v, t FROM all_views").generate(
        {{"V", DataKind::String, 0, 1}, {"T", DataKind::String, 0, 8}}, 700, [](size_t r, RowStore& out) {
            out.addText("V" + std::to_string(r));
            if (r % 7 == 3)
                out.addNull();
            else
                out.addText(std::string(r * 13 % 5000, static_cast<char>('a' + r % 26)));
        });
    logOn();
    auto q = run("SELECT v, t FROM all_views");
    ASSERT_EQ(q->recordCount(), 700u);
    for (size_t r = 0; r < 700; ++r, q->next()) {
        ASSERT_EQ(q->fieldText(0), "V" + std::to_string(r));
        if (r % 7 == 3)
            ASSERT_TRUE(q->fieldIsNull(1)) << r;
        else
            ASSERT_EQ(q->fieldText(1), std::string(r * 13 % 5000, static_cast<char>('a' + r % 26))) << r;
    }
}

TEST_F(OciTest, ALongPastTheLimitKeepsItsFirstPart)
{
    const std::string huge = pattern(kLongLimit + 100000, 'x');
    server->on("SELECT l FROM huge_long").returns({{"L", DataKind::String, 0, 8}}, {{huge}, {std::string("next")}});
    logOn();
    auto q = run("SELECT l FROM huge_long");
    EXPECT_TRUE(q->fieldText(0) == huge.substr(0, kLongLimit));
    q->next();
    EXPECT_EQ(q->fieldText(0), "next");
}

TEST_F(OciTest, AnNclobIsReadAndWrittenInItsOwnCharacterSetForm)
{
    // The stand-in refuses a LOB call naming the wrong form (ORA-24806), as the client does.
    standin().nationalColumns("N");
    const std::string text = "Ωμέγα " + std::string(40000, 'n');
    auto& rule = server->on("SELECT n, c FROM nat")
                     .returns({{"N", DataKind::Clob}, {"C", DataKind::Clob}}, {{text, std::string("plain")}});
    logOn();
    auto q = run("SELECT n, c FROM nat");
    auto nclob = q->fieldLob(0);
    ASSERT_TRUE(nclob);
    EXPECT_EQ(q->fieldText(0).substr(0, 11), "Ωμέγα ");
    EXPECT_EQ(nclob->read(), text);
    nclob->seek(5);
    nclob->write("!");
    nclob->truncate();
    EXPECT_EQ(rule.cell(0, 0), "Ωμέγα!");
    EXPECT_EQ(q->fieldLob(1)->read(), "plain");
}

TEST_F(OciTest, InvalidBytesFromTheServerShowAsReplacementCharacters)
{
    const std::string bad = std::string("a\xC3") + "b\xFF" + "\xE2\x82";  // cut and stray sequences
    const std::string shown = "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD";  // one per byte
    server->on("SELECT v, l, c FROM bad")
        .returns({{"V", DataKind::String, 0, 1}, {"L", DataKind::String, 0, 8}, {"C", DataKind::Clob}},
                 {{bad, bad, bad}});
    server->on("BEGIN chatty; END;").completes(34).dbmsOutput({bad});
    server->on("SELECT broken FROM dual").fails(20001, "ORA-20001: " + bad);
    logOn();
    auto q = run("SELECT v, l, c FROM bad");
    EXPECT_EQ(q->fieldText(0), shown);
    EXPECT_EQ(q->fieldText(1), shown);
    EXPECT_EQ(q->fieldText(2), shown);
    EXPECT_EQ(q->fieldLob(2)->read(), shown);
    session.enableDbmsOutput(100000);
    run("BEGIN chatty; END;");
    std::string line;
    ASSERT_TRUE(session.getDbmsOutputLine(line));
    EXPECT_EQ(line, shown);
    EXPECT_EQ(errorOf([&] { run("SELECT broken FROM dual"); }).message(), "ORA-20001: " + shown);
}

TEST_F(OciTest, ValuesOf32KilobytesComeWholeBothWays)
{
    const std::string big = pattern(32767, 'v');
    server->on("SELECT v FROM wide").returns({{"V", DataKind::String, 0, 1}}, {{big}});
    server->on("BEGIN :S := echo(:S); END;").completes(34).out("S", Value::text(big));
    logOn();
    EXPECT_EQ(run("SELECT v FROM wide")->fieldText(0), big);
    Query q(&session);
    q.setSQL("BEGIN :S := echo(:S); END;");
    q.declareVariable("S", otString);
    q.setVariable("S", Value::text(big));
    q.execute();
    EXPECT_EQ(server->calls("execute").back().binds.at(0).value, Value::text(big));
    EXPECT_EQ(q.getVariable("S"), Value::text(big));
}

}  // namespace
}  // namespace tvx::oracle::oci::test
