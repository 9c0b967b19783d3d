// LOBs through the client library: fetched locators, bind variables, temporaries, big content.
#include "oci_fixture.h"
#include "oracle/drivers/oci/oci_columns.h"

namespace tvx::oracle::oci::test {
namespace {

TEST_F(OciTest, FetchedLobsReadWriteTrimAndMeasure)
{
    const std::string text = "Grüße, " + std::string(40000, 'c');
    auto& rule = server->on("SELECT c, b FROM docs")
                     .returns({{"C", DataKind::Clob}, {"B", DataKind::Blob}}, {{text, std::string("\x00\x01\x02", 3)}});
    logOn();
    auto q = run("SELECT c, b FROM docs");
    auto clob = q->fieldLob(0);
    auto blob = q->fieldLob(1);
    ASSERT_TRUE(clob && blob);
    EXPECT_EQ(q->fieldText(0), text.substr(0, kShownClobChars + 2));  // "ü" and "ß" take two bytes each
    EXPECT_EQ(q->fieldText(1), "(BLOB)");
    EXPECT_EQ(clob->length(), 40007u);
    EXPECT_EQ(clob->read(), text);
    EXPECT_EQ(blob->read(), std::string("\x00\x01\x02", 3));
    clob->seek(2);
    clob->write("ü!");
    clob->truncate();
    EXPECT_EQ(clob->read(), "Grü!");
    EXPECT_EQ(rule.cell(0, 0), "Grü!");
}

// The client counts CLOB offsets, amounts and lengths in UTF-16 units: an emoji counts two. A
// load (write from the start, then cut where the writing ended) must keep the tail and never
// cut a character in two.
TEST_F(OciTest, ClobPositionsCountUtf16UnitsSoALoadKeepsEveryCharacter)
{
    struct Case {
        std::string before, loaded;
        uint64_t units;
    };
    const Case cases[] = {
        {"", "a😀b", 4}, {"0123456789", "ab😀", 4}, {"x", "😀😀", 4}, {"long old text", "ё😀", 3}};
    logOn();
    for (const Case& c : cases) {
        const std::string sql = "SELECT c FROM docs WHERE id = " + std::to_string(&c - cases);
        auto& rule = server->on(sql).returns({{"C", DataKind::Clob}}, {{c.before}});
        auto q = run(sql);
        auto clob = q->fieldLob(0);
        ASSERT_TRUE(clob);
        clob->seek(0);
        clob->write(c.loaded);
        clob->truncate();
        EXPECT_EQ(rule.cell(0, 0), c.loaded) << "over " << c.before;
        EXPECT_EQ(clob->length(), c.units) << c.loaded;
        EXPECT_EQ(clob->read(), c.loaded);
    }
}

// Pieces are counted in units too: a piece whose amount ends between the halves of a four-byte
// character must not cut it (32767 units for a fetched cell, 262144 a piece for a whole read).
TEST_F(OciTest, ClobPiecesNeverCutAFourByteCharacter)
{
    const std::string cell = std::string(32766, 'c') + "😀 tail";
    std::string whole = "x";
    for (int i = 0; i < 150000; ++i) whole += "😀";
    whole += "end";
    server->on("SELECT c, w FROM docs").returns({{"C", DataKind::Clob}, {"W", DataKind::Clob}}, {{cell, whole}});
    logOn();
    auto q = run("SELECT c, w FROM docs");
    EXPECT_EQ(q->fieldText(0), std::string(32766, 'c'));  // the emoji did not fit: left out whole
    EXPECT_EQ(q->fieldLob(0)->read(), cell);
    EXPECT_TRUE(q->fieldLob(1)->read() == whole);
    EXPECT_EQ(q->fieldLob(1)->length(), 300004u);
}

TEST_F(OciTest, LobBindVariablesAreFilledByTheStatement)
{
    server->on("BEGIN :C := make_clob; END;").completes(34).outLob("C", "made by the server");
    server->on("INSERT INTO docs VALUES (:C)").completes(3, 1);
    logOn();
    Query q(&session);
    q.setSQL("BEGIN :C := make_clob; END;");
    q.declareVariable("C", otCLOB);
    auto locator = session.createLob(LobKind::Clob);
    EXPECT_FALSE(locator->isInitialized());
    EXPECT_EQ(errorOf([&] { locator->write("x"); }).code(), 22275);
    q.setComplexVariable("C", locator);
    q.execute();
    EXPECT_TRUE(locator->isInitialized());
    EXPECT_EQ(locator->read(), "made by the server");

    Query insert(&session);  // a text handed in as a CLOB travels as a temporary LOB
    insert.setSQL("INSERT INTO docs VALUES (:C)");
    insert.declareVariable("C", otCLOB);
    insert.setVariable("C", Value::text("from a temporary"));
    insert.execute();
    auto sent = server->calls("execute").back().binds.at(0).lob;
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->read(), "from a temporary");
}

TEST_F(OciTest, AHundredMegabyteLobIsReadWhole)
{
    std::string content(100u << 20, '\0');
    for (size_t i = 0; i < content.size(); i += 4096) content[i] = static_cast<char>(i >> 12);
    server->on("SELECT b FROM big_blob").returns({{"B", DataKind::Blob}}, {{content}});
    logOn();
    auto q = run("SELECT b FROM big_blob");
    auto blob = q->fieldLob(0);
    EXPECT_EQ(blob->length(), content.size());
    EXPECT_TRUE(blob->read() == content);
}

TEST_F(OciTest, AHundredMegabyteLobIsWrittenWhole)
{
    std::string content(100u << 20, 'w');
    for (size_t i = 0; i < content.size(); i += 4093) content[i] = static_cast<char>(i >> 12);
    auto& rule = server->on("SELECT b FROM big_blob FOR UPDATE").returns({{"B", DataKind::Blob}}, {{std::string("old")}});
    logOn();
    auto q = run("SELECT b FROM big_blob FOR UPDATE");
    auto blob = q->fieldLob(0);
    blob->write(content);
    blob->truncate();
    EXPECT_EQ(blob->length(), content.size());
    EXPECT_TRUE(rule.cell(0, 0) == content);
}

TEST_F(OciTest, ABfileIsOpenedToBeReadAndCannotBeWritten)
{
    server->on("SELECT f FROM files").returns({{"F", DataKind::Blob, 0, 114}}, {{std::string("file bytes")}});
    logOn();
    auto q = run("SELECT f FROM files");
    EXPECT_EQ(q->fieldText(0), "(BFILE)");
    auto file = q->fieldLob(0);
    EXPECT_EQ(file->read(), "file bytes");
    EXPECT_EQ(errorOf([&] { file->write("x"); }).code(), 22286);
}

}  // namespace
}  // namespace tvx::oracle::oci::test
