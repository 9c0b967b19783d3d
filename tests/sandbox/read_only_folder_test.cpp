// A sandbox whose folder cannot be written opens read-only: its data can be read, every write
// fails with ORA-16000 and nothing beside its files is created. The folder's rights are given by
// a replaced check (root may write anywhere).
#include <algorithm>
#include <filesystem>

#include "oracle/drivers/sandbox/store/sandbox_store.h"
#include "sandbox_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

namespace fs = std::filesystem;

class ReadOnlyFolderTest : public SandboxTest {
protected:
    fs::path folder;
    LogonResult logon;
    bool (*realCheck)(const std::string&) = SandboxStore::writable;

    void SetUp() override
    {
        usePasswordHashMinimumCost();
        folder = fs::temp_directory_path() / ("tarvex-readonly-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        setenv("TARVEX_SANDBOX_DIR", folder.c_str(), 1);
        driver = makeSandboxDriver();
        connection = driver->logOn(request("k", "k", "SANDBOX:RO")).connection;
        run("CREATE USER u2 IDENTIFIED BY u2");
        run("GRANT CREATE SESSION TO u2");
        run("CREATE TABLE t (i NUMBER, s VARCHAR2(10))");
        run("CREATE TABLE u2.t (i NUMBER)");
        run("CREATE SEQUENCE q");
        run("INSERT INTO t VALUES (1, 'one')");
        run("INSERT INTO u2.t VALUES (2)");
        run("COMMIT");
        connection.reset();
        driver.reset();
        SandboxStore::writable = [](const std::string&) { return false; };
        driver = makeSandboxDriver();
        logon = driver->logOn(request("k", "k", "SANDBOX:RO"));
        connection = std::move(logon.connection);
    }

    void TearDown() override
    {
        connection.reset();
        driver.reset();
        SandboxStore::writable = realCheck;
        unsetenv("TARVEX_SANDBOX_DIR");
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    std::vector<std::string> files()
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(ReadOnlyFolderTest, ReadsWorkAndWritesFailWithOra16000)
{
    EXPECT_NE(logon.notice.find("только для чтения"), std::string::npos) << logon.notice;
    std::vector<std::string> before = files();
    EXPECT_EQ(rows("SELECT i, s FROM t"), (Rows{{"1", "one"}}));
    EXPECT_EQ(rows("SELECT i FROM u2.t"), (Rows{{"2"}}));
    EXPECT_EQ(value("SELECT count(*) FROM user_tables"), "1");
    for (const char* sql : {"INSERT INTO t VALUES (3, 'x')", "UPDATE u2.t SET i = 0", "DELETE FROM t",
                            "CREATE TABLE t2 (i NUMBER)", "DROP TABLE t", "CREATE USER u3 IDENTIFIED BY u3",
                            "SELECT q.NEXTVAL FROM dual", "BEGIN INSERT INTO t VALUES (4, 'y'); END;"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(error(sql).code(), 16000);
    }
    EXPECT_EQ(rows("SELECT i, s FROM t"), (Rows{{"1", "one"}}));
    // another user of the sandbox logs on too
    auto other = driver->logOn(request("u2", "u2", "SANDBOX:RO")).connection;
    EXPECT_EQ(run("SELECT i FROM t", {}, other.get()).rows, (Rows{{"2"}}));
    other.reset();
    connection.reset();
    EXPECT_EQ(files(), before);
}

TEST_F(ReadOnlyFolderTest, ASandboxThatIsNotThereCannotBeCreated)
{
    OracleError e(0, "", -1);
    try {
        driver->logOn(request("k", "k", "SANDBOX:NEWONE"));
    } catch (const OracleError& caught) {
        e = caught;
    }
    EXPECT_EQ(e.code(), 16000);
    EXPECT_NE(e.message().find("cannot be written"), std::string::npos) << e.message();
    EXPECT_FALSE(fs::exists(folder / "NEWONE.db"));
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
