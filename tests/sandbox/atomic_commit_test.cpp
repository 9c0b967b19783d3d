// A commit over two schemas is all or nothing, even when its process dies in the middle of it.
// A child process writes the commit's intent and dies at a chosen point; the next logon finds
// both schemas' rows, or neither.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "oracle/drivers/sandbox/functions/interval_collation.h"
#include "oracle/drivers/sandbox/plsql.h"
#include "oracle/drivers/sandbox/sandbox_connection.h"
#include "oracle/drivers/sandbox/store/commit_intent.h"
#include "sandbox_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

namespace fs = std::filesystem;
const char* const kDatabase = "SANDBOX:ATOM";

// Where the child stops: before COMMIT, after it, or after it with the second schema's file
// set back to what it was (SQLite had committed the first WAL file only).
enum class Death { BeforeCommit, AfterCommit, BetweenFiles };

class AtomicCommitTest : public SandboxTest {
protected:
    fs::path folder;

    void SetUp() override
    {
        usePasswordHashMinimumCost();
        folder = fs::temp_directory_path() / ("tarvex-atomic-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        setenv("TARVEX_SANDBOX_DIR", folder.c_str(), 1);
        logOn();
        run("CREATE USER u2 IDENTIFIED BY u2");
        run("CREATE TABLE t (i NUMBER, s VARCHAR2(10))");
        // its key compares through a collation of the sandbox's own, which the settling needs too
        run("CREATE TABLE u2.t (i NUMBER, span INTERVAL DAY TO SECOND UNIQUE)");
        run("INSERT INTO t VALUES (1, 'old')");
        run("INSERT INTO u2.t VALUES (1, INTERVAL '1' DAY)");
        run("COMMIT");
        logOff();
    }

    void TearDown() override
    {
        logOff();
        unsetenv("TARVEX_SANDBOX_DIR");
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    void logOn()
    {
        driver = makeSandboxDriver();
        connection = driver->logOn(request("k", "k", kDatabase)).connection;
    }
    void logOff()
    {
        connection.reset();
        driver.reset();
    }

    std::vector<std::string> intents()
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().find(".commit-") != std::string::npos) out.push_back(e.path().filename());
        return out;
    }

    // The child's transaction: a row changed in K.T, one deleted and one added in U2.T.
    [[noreturn]] static void childCommits(Death death)
    {
        auto d = makeSandboxDriver();
        auto c = d->logOn(request("k", "k", kDatabase)).connection;
        for (const char* sql : {"UPDATE t SET s = 'new'", "INSERT INTO t VALUES (2, 'two')", "DELETE FROM u2.t",
                                "INSERT INTO u2.t VALUES (2, INTERVAL '-2' DAY)"}) {
            std::vector<BindVariable> binds;
            c->newStatement()->execute(sql, binds);
        }
        sqlite3* db = dynamic_cast<SandboxConnection&>(*c).db();
        auto intent = CommitIntent::write(db, sandboxDirectory(), "ATOM", transactionRows(db));
        if (death != Death::BeforeCommit && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) _exit(3);
        intent.release();  // dies holding it: nothing of the intent is finished
        _exit(0);
    }

    // A table made in K's file with a comment in the catalog, raw, as DDL does.
    [[noreturn]] static void childMakesTable(Death death)
    {
        auto d = makeSandboxDriver();
        auto c = d->logOn(request("k", "k", kDatabase)).connection;
        sqlite3* db = dynamic_cast<SandboxConnection&>(*c).db();
        if (sqlite3_exec(db, "BEGIN; CREATE TABLE \"K\".x (i); INSERT INTO main.sbx_comments VALUES ('K', 'X', '', 'made')",
                         nullptr, nullptr, nullptr) != SQLITE_OK)
            _exit(2);
        std::vector<WrittenTable> rows = catalogRows(db);
        auto intent = CommitIntent::write(db, sandboxDirectory(), "ATOM", rows);
        if (death != Death::BeforeCommit && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) _exit(3);
        intent.release();
        _exit(0);
    }

    void runChild(void (*child)(Death), Death death)
    {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) child(death);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        ASSERT_EQ(intents().size(), 1u);
    }

    // Sets a schema file back through SQLite, so that sessions holding it open see the change.
    static void setBack(const fs::path& file, const char* sql)
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
        registerIntervalCollation(raw);  // the schema's interval key needs it
        EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        sqlite3_close(raw);
    }

    static std::string fileValue(const fs::path& file, const char* sql)
    {
        sqlite3* raw = nullptr;
        sqlite3_stmt* st = nullptr;
        std::string out;
        if (sqlite3_open(file.c_str(), &raw) == SQLITE_OK && sqlite3_prepare_v2(raw, sql, -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(raw);
        return out;
    }

    void dieDuringCommit(Death death)
    {
        const fs::path schema = folder / "ATOM.U2.db";
        const fs::path saved = folder / "saved";
        fs::copy_file(schema, saved);
        ASSERT_FALSE(fs::exists(schema.string() + "-wal"));
        runChild(childCommits, death);
        if (death == Death::BetweenFiles) {
            for (const char* suffix : {"-wal", "-shm"}) fs::remove(schema.string() + suffix);
            fs::copy_file(saved, schema, fs::copy_options::overwrite_existing);
        }
        fs::remove(saved);
    }
};

TEST_F(AtomicCommitTest, ADeadCommitIsFoundWholeOrNotAtAll)
{
    struct Case {
        Death death;
        Rows k, u2;
    };
    const Case cases[] = {
        {Death::BeforeCommit, {{"1", "old"}}, {{"1"}}},
        {Death::AfterCommit, {{"1", "new"}, {"2", "two"}}, {{"2"}}},
        {Death::BetweenFiles, {{"1", "new"}, {"2", "two"}}, {{"2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.death));
        TearDown();
        SetUp();
        dieDuringCommit(c.death);
        logOn();  // settles what the dead process left
        EXPECT_EQ(rows("SELECT i, s FROM t ORDER BY i"), c.k);
        EXPECT_EQ(rows("SELECT i FROM u2.t ORDER BY i"), c.u2);
        EXPECT_TRUE(intents().empty());
        // the settled schemas go on working
        run("INSERT INTO u2.t VALUES (3, INTERVAL '3' DAY)");
        run("INSERT INTO t VALUES (3, 'x')");
        run("COMMIT");
        EXPECT_EQ(value("SELECT count(*) FROM u2.t WHERE i = 3"), "1");
        EXPECT_TRUE(intents().empty());
        logOff();
    }
}

TEST_F(AtomicCommitTest, ASessionLoggedOnBeforeTheDeathReadsTheCommitWhole)
{
    logOn();
    EXPECT_EQ(rows("SELECT i FROM u2.t"), (Rows{{"1"}}));
    runChild(childCommits, Death::AfterCommit);
    // SQLite had committed K's file alone
    setBack(folder / "ATOM.U2.db", "BEGIN; DELETE FROM t; INSERT INTO t (i) VALUES (1); PRAGMA user_version = 0; COMMIT");
    EXPECT_EQ(rows("SELECT i FROM u2.t ORDER BY i"), (Rows{{"2"}}));
    EXPECT_EQ(rows("SELECT i, s FROM t ORDER BY i"), (Rows{{"1", "new"}, {"2", "two"}}));
    EXPECT_TRUE(intents().empty());
}

TEST_F(AtomicCommitTest, ATableAndItsCatalogEntriesComeTogether)
{
    struct Case {
        Death death;
        bool kFileSetBack;  // SQLite had committed the catalog alone
        const char* tables;
        const char* comments;
    };
    const Case cases[] = {
        {Death::BeforeCommit, false, "0", "0"},
        {Death::AfterCommit, false, "1", "1"},
        {Death::BetweenFiles, true, "0", "0"},
    };
    const fs::path catalog = folder / "ATOM.db";
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.death));
        TearDown();
        SetUp();
        runChild(childMakesTable, c.death == Death::BetweenFiles ? Death::AfterCommit : c.death);
        if (c.kFileSetBack) setBack(folder / "ATOM.K.db", "BEGIN; DROP TABLE x; PRAGMA user_version = 0; COMMIT");
        logOn();
        EXPECT_EQ(fileValue(folder / "ATOM.K.db", "SELECT count(*) FROM sqlite_master WHERE lower(name) = 'x'"), c.tables);
        EXPECT_EQ(fileValue(catalog, "SELECT count(*) FROM sbx_comments WHERE table_name = 'X'"), c.comments);
        EXPECT_TRUE(intents().empty());
        run("CREATE TABLE y (i NUMBER)");
        EXPECT_TRUE(intents().empty());
        logOff();
    }
}

TEST_F(AtomicCommitTest, AnIntentWhoseWriterLivesIsLeftAlone)
{
    logOn();
    run("INSERT INTO t VALUES (5, 'five')");
    run("INSERT INTO u2.t VALUES (5, NULL)");
    sqlite3* db = dynamic_cast<SandboxConnection&>(*connection).db();
    auto intent = CommitIntent::write(db, sandboxDirectory(), "ATOM", transactionRows(db));
    ASSERT_EQ(intents().size(), 1u);
    // another session logging on meanwhile neither completes nor removes it
    auto other = driver->logOn(request("k", "k", kDatabase)).connection;
    EXPECT_EQ(intents().size(), 1u);
    EXPECT_EQ(value("SELECT count(*) FROM u2.t WHERE i = 5"), "1");
    ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    intent->finish(true, false);
    EXPECT_TRUE(intents().empty());
    EXPECT_EQ(rows("SELECT count(*) FROM u2.t WHERE i = 5", {}), (Rows{{"1"}}));
    EXPECT_EQ(run("SELECT count(*) FROM t WHERE i = 5", {}, other.get()).rows, (Rows{{"1"}}));
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
