// The in-memory LOBs: their editing rules, LOB columns that share storage with the rule's rows,
// and OUT LOB variables.
#include <filesystem>
#include <fstream>

#include "fake_fixture.h"
#include "oracle/drivers/fake/fake_lob.h"

namespace tvx::oracle::fake::fake_test {
namespace {

TEST(FakeLobEditing, WritesAtThePositionInCharactersAndTruncates)
{
    struct Case {
        LobKind kind;
        std::string initial;
        uint64_t at;
        std::string data;
        bool truncate;
        std::string expected;
    };
    // CLOB positions count characters, so position 1 in Привет follows П. Writing past the end
    // pads a CLOB with spaces and a BLOB with a zero byte, and truncate cuts at the position after
    // the write. Жук written over ab grows the content. BLOB positions count bytes, so truncating
    // Привет at 2 keeps only its first two bytes.
    const Case cases[] = {
        {LobKind::Clob, "0123456789", 0, "abc", false, "abc3456789"},
        {LobKind::Clob, "0123456789", 8, "xyz", false, "01234567xyz"},
        {LobKind::Clob, "0123456789", 0, "abc", true, "abc"},
        {LobKind::Clob, "ab", 4, "c", false, "ab  c"},
        {LobKind::Clob, "Привет", 1, "ЁЖ", false, "ПЁЖвет"},
        {LobKind::Clob, "Привет", 2, "x", true, "Прx"},
        {LobKind::Clob, "ab", 0, "Жук", false, "Жук"},
        {LobKind::Blob, "ab", 3, "c", false, std::string("ab\0c", 4)},
        {LobKind::Blob, "Привет", 2, "x", true, "\xD0\x9F" "x"},
        {LobKind::Clob, "", 0, "", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initial + " <- " + c.data);
        // Each case gets its own content and a locator starting at position 0.
        FakeLob lob(c.kind, std::make_shared<std::string>(c.initial));
        lob.seek(c.at);
        lob.write(c.data);
        if (c.truncate)
            lob.truncate();
        EXPECT_EQ(lob.read(), c.expected);
    }
}

TEST(FakeLobEditing, LengthAndPositionCountCharactersOfAClobAndBytesOfABlob)
{
    // Привет is six characters but twelve UTF-8 bytes, hence the two lengths from one shared
    // string.
    auto content = std::make_shared<std::string>("Привет");
    FakeLob clob(LobKind::Clob, content);
    FakeLob blob(LobKind::Blob, content);
    EXPECT_EQ(clob.length(), 6u);
    EXPECT_EQ(blob.length(), 12u);
    // Ёж replaces the first two characters through the CLOB locator and moves it to position 2.
    // The BLOB locator shares the string and reads the change.
    clob.write("Ёж");
    EXPECT_EQ(clob.position(), 2u);
    EXPECT_EQ(blob.read(), "Ёживет") << "both locators see the one content";
}

TEST(FakeLobEditing, UninitialisedLocatorAndTrimBeyondTheEndFailAsTheServerDoes)
{
    // A locator built without content is uninitialised, and reading it, writing it or asking its
    // length fails with 22275.
    FakeLob empty(LobKind::Clob);
    EXPECT_FALSE(empty.isInitialized());
    EXPECT_EQ(oracleErrorOf([&] { empty.read(); }).code(), 22275);
    EXPECT_EQ(oracleErrorOf([&] { empty.write("x"); }).code(), 22275);
    EXPECT_EQ(oracleErrorOf([&] { empty.length(); }).code(), 22275);

    FakeLob lob(LobKind::Clob, std::make_shared<std::string>("abc"));
    // Seeking past the end of abc is allowed, but truncating there fails with 22926.
    lob.seek(5);
    EXPECT_EQ(oracleErrorOf([&] { lob.truncate(); }).code(), 22926);
}

TEST(FakeLobEditing, LoadingAFileReplacesTheWholeContent)
{
    std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "fake_lob_load.txt";
    // The file is shorter than the old content, so a write over the start would leave a tail;
    // loading replaces all of it.
    std::ofstream(file, std::ios::binary) << "short";
    FakeLob lob(LobKind::Clob, std::make_shared<std::string>("a much longer old content"));
    lob.loadFromFile(file.string());
    EXPECT_EQ(lob.read(), "short");
    std::filesystem::remove(file);
}

class FakeLobColumnTest : public FakeServerTest {
protected:
    void SetUp() override
    {
        // on returns the rule, which is kept so tests can read its cells; the second row's DOC is
        // NULL.
        table = &server->on("SELECT id, doc FROM docs")
                     .returns({{"ID", DataKind::Number}, {"DOC", DataKind::Clob}},
                              {{"1", "0123456789"}, {"2", std::nullopt}});
    }

    std::shared_ptr<LobLocator> docOfFirstRow()
    {
        Executed q = run(*connection, "SELECT id, doc FROM docs");
        // Row 0, column 1 is the DOC cell that holds 0123456789.
        return q.rows.lob(0, 1);
    }

    FakeRule* table = nullptr;
};

TEST_F(FakeLobColumnTest, CellIsTheContentAndNullCellHasNoLocator)
{
    Executed q = run(*connection, "SELECT id, doc FROM docs");
    EXPECT_TRUE(q.result.columns[1].isLob());
    // The LOB column reports type 112. The NULL cell and the number column give no locator.
    EXPECT_EQ(q.result.columns[1].oracleType, 112);
    EXPECT_EQ(q.rows.text(0, 1), "0123456789");
    ASSERT_NE(q.rows.lob(0, 1), nullptr);
    EXPECT_EQ(q.rows.lob(0, 1)->kind(), LobKind::Clob);
    EXPECT_TRUE(q.rows.lob(0, 1)->isInitialized());
    EXPECT_TRUE(q.rows.isNull(1, 1));
    EXPECT_EQ(q.rows.lob(1, 1), nullptr);
    EXPECT_EQ(q.rows.lob(0, 0), nullptr);
}

TEST_F(FakeLobColumnTest, WriteThroughAFetchedLocatorShowsInTheNextQuery)
{
    std::shared_ptr<LobLocator> lob = docOfFirstRow();
    lob->seek(0);
    lob->write("abc");

    Executed again = run(*connection, "SELECT id, doc FROM docs");
    EXPECT_EQ(again.rows.text(0, 1), "abc3456789");
    // The rule's own cell changed, and the NULL cell and the ID stay as they were.
    EXPECT_EQ(table->cell(0, 1), "abc3456789");
    EXPECT_EQ(table->cell(1, 1), std::nullopt);
    EXPECT_EQ(table->cell(0, 0), "1");
}

TEST_F(FakeLobColumnTest, LocatorsOfTheSameCellKeepTheirOwnPositions)
{
    // Two executes give two locators on one cell, each with its own position. The first writes ab
    // at 0 and stands at 2. The second truncates at 0 and empties the shared content, yet the
    // first keeps position 2 and reads empty text.
    std::shared_ptr<LobLocator> first = docOfFirstRow();
    std::shared_ptr<LobLocator> second = docOfFirstRow();
    first->seek(0);
    first->write("ab");
    second->seek(0);
    second->truncate();
    EXPECT_EQ(first->position(), 2u);
    EXPECT_EQ(first->read(), "");
}

TEST_F(FakeLobColumnTest, AnotherRuleCanShareTheRows)
{
    // returnsRowsOf makes this rule serve the same stored rows, so truncating its DOC cell empties
    // the cell the first query reads.
    server->on("SELECT doc FROM docs FOR UPDATE").returnsRowsOf(*table);
    Executed forUpdate = run(*connection, "SELECT doc FROM docs FOR UPDATE");
    forUpdate.rows.lob(0, 1)->truncate();
    EXPECT_EQ(run(*connection, "SELECT id, doc FROM docs").rows.text(0, 1), "");
    // A rule scripted only to complete has no rows to share, and returnsRowsOf rejects it.
    EXPECT_THROW(server->on("X").returnsRowsOf(server->on("Y").completes(0)), std::invalid_argument);
}

TEST_F(FakeServerTest, OutLobInitialisesTheBoundLocatorInPlace)
{
    server->on("BEGIN :c := f; END;").completes(34, 1).outLob("C", "text from the server");
    // A LOB made by the connection stays uninitialised until a statement fills it.
    std::shared_ptr<LobLocator> lob = connection->createLob(LobKind::Clob);
    EXPECT_FALSE(lob->isInitialized());
    std::vector<BindVariable> binds{variable("C", otCLOB)};
    binds[0].lob = lob;
    run(*connection, "BEGIN :c := f; END;", binds);
    EXPECT_EQ(binds[0].lob, lob) << "the variable keeps its locator, which now points at the new LOB";
    EXPECT_TRUE(lob->isInitialized());
    EXPECT_EQ(lob->read(), "text from the server");
}

TEST_F(FakeServerTest, OutLobCases)
{
    // This is a locator of another implementation; binding it for the OUT value fails with 22275
    // instead of being filled.
    class AlienLob : public LobLocator {
    public:
        LobKind kind() const override { return LobKind::Clob; }
        bool isInitialized() const override { return false; }
        uint64_t length() override { return 0; }
        std::string read() override { return {}; }
        void write(std::string_view) override {}
        void truncate() override {}
        void seek(uint64_t) override {}
        uint64_t position() const override { return 0; }
    };
    // The rule returns a plain OUT text value for a CLOB variable.
    server->on("BEGIN :c := f; END;").completes(34, 1).out("C", Value::text("via out"));

    std::vector<BindVariable> noLocator{variable("C", otCLOB)};
    // With no locator bound, the variable is given a new one that holds the OUT text.
    run(*connection, "BEGIN :c := f; END;", noLocator);
    ASSERT_NE(noLocator[0].lob, nullptr) << "a variable bound without a locator gets one";
    EXPECT_EQ(noLocator[0].lob->read(), "via out");

    std::vector<BindVariable> alien{variable("C", otCLOB)};
    alien[0].lob = std::make_shared<AlienLob>();
    EXPECT_EQ(oracleErrorOf([&] { run(*connection, "BEGIN :c := f; END;", alien); }).code(), 22275);
}

}  // namespace
}  // namespace tvx::oracle::fake::fake_test
