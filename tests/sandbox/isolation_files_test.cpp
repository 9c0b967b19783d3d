// User names never become paths: schema files are named by the sandbox, stay in its folder and are
// the owner's alone. Limits of literals and ROWNUM.
#include <sqlite3.h>
#include <sys/stat.h>

#include "isolation_fixture.h"
#include "oracle/drivers/sandbox/access/identifiers.h"
#include "oracle/drivers/sandbox/store/sandbox_store.h"

namespace tvx::oracle::sandbox::test {
namespace {

class IsolationFilesTest : public IsolationTest {
protected:
    static unsigned mode(const std::filesystem::path& p)
    {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777u : 0u;
    }
};

TEST_F(IsolationFilesTest, UserNamesAreCheckedAndNeverBecomePaths)
{
    // a SQLite file outside the sandbox folder that a path in a user name could reach
    std::filesystem::create_directories(root / "host");
    sqlite3* host = nullptr;
    ASSERT_EQ(sqlite3_open((root / "host" / "host_secret.db").c_str(), &host), SQLITE_OK);
    sqlite3_exec(host, "CREATE TABLE creds(secret TEXT); INSERT INTO creds VALUES ('hunter2')", nullptr, nullptr, nullptr);
    sqlite3_close(host);
    std::vector<std::string> before = files();
    runSteps({
        {"eve", "CREATE USER \"/../../host/host_secret\" IDENTIFIED BY p", 1031},
        {"scott", "CREATE USER \"bob\" IDENTIFIED BY p", 1920},
        {"scott", "CREATE USER main IDENTIFIED BY p", 1920},
        {"scott", "CREATE USER \"Temp\" IDENTIFIED BY p", 1920},
        {"scott", "CREATE USER dba IDENTIFIED BY p", 1920},
        {"scott", "CREATE USER public IDENTIFIED BY p", 1935},
        {"scott", "CREATE USER select IDENTIFIED BY p", 1935},
        {"scott", "CREATE USER \"\" IDENTIFIED BY p", 1741},
        {"scott", "CREATE USER a123456789012345678901234567890 IDENTIFIED BY p", 972},
        {"scott", "CREATE USER \"a\tb\" IDENTIFIED BY p", 1935},
        {"scott", "CREATE TABLE \"\" (x NUMBER)", 1741},
        {"scott", "CREATE TABLE t123456789012345678901234567890 (x NUMBER)", 972},
        {"scott", "CREATE SEQUENCE \"s\nq\"", 2277},
    });
    EXPECT_EQ(files(), before);
    EXPECT_EQ(schemaFileToken("/../T1"), "%2F%2E%2E%2FT1");
    // a quoted name may hold any character but a double quote: its file gets a name of the sandbox's
    run("CREATE USER \"/../../host/host_secret\" IDENTIFIED BY p");
    run("CREATE USER \"/../T1\" IDENTIFIED BY p");
    EXPECT_EQ(error("SELECT * FROM \"/../../host/host_secret\".creds").code(), 942);
    EXPECT_EQ(error("INSERT INTO \"/../../host/host_secret\".creds VALUES ('x')").code(), 942);
    for (const auto& e : std::filesystem::directory_iterator(root / "host")) EXPECT_EQ(e.path().filename(), "host_secret.db");
    bool encoded = false;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        EXPECT_TRUE(e.is_regular_file()) << e.path();
        EXPECT_EQ(e.path().parent_path(), folder);
        encoded = encoded || e.path().filename() == "ISOLATION." + schemaFileToken("/../../host/host_secret") + ".db";
    }
    EXPECT_TRUE(encoded);
    auto odd = driver->logOn(request("\"/../../host/host_secret\"", "p", kDatabase)).connection;
    run("CREATE TABLE own (x NUMBER)", {}, odd.get());
    EXPECT_EQ(run("SELECT count(*) FROM own", {}, odd.get()).rows, (Rows{{"0"}}));
}

TEST_F(IsolationFilesTest, FilesAndFoldersAreTheOwnersAlone)
{
    EXPECT_EQ(mode(folder), 0700u);
    int checked = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(e.path().string());
        EXPECT_EQ(mode(e.path()), 0600u);
        ++checked;
    }
    EXPECT_GE(checked, 4);  // the catalog and three schemas, with their journals
    SandboxStore memory("MEMORY", "", "isolation-test");
    EXPECT_EQ(mode(memory.directory()), 0700u);
}

TEST_F(IsolationFilesTest, FailedLogonsSayNothingAboutTheUser)
{
    for (const char* user : {"bob", "nobody", "\"no/such\"", "x\"y"}) {
        SCOPED_TRACE(user);
        try {
            driver->logOn(request(user, "wrong", kDatabase));
            ADD_FAILURE() << "logged on";
        } catch (const OracleError& e) {
            EXPECT_EQ(e.code(), 1017);
        }
    }
}

TEST_F(IsolationFilesTest, LiteralsAndRownumStayInRange)
{
    // long literals written out in full, past Oracle's range and just inside it
    const std::string wide = "SELECT 1" + std::string(126, '0') + " FROM dual";
    const std::string fits = "SELECT 1" + std::string(118, '0') + ".5 FROM dual";
    runSteps({
        {"bob", "INSERT INTO secret SELECT 1 FROM dual", 0},
        {"bob", "SELECT x FROM secret WHERE rownum < 1e19", 0},
        {"bob", "SELECT x FROM secret WHERE rownum <= 9.3e18", 0},
        {"bob", "SELECT x FROM secret WHERE rownum < 1e126", 1426},
        {"bob", "SELECT 1e130 FROM dual", 1426},
        {"bob", wide.c_str(), 1426},
        {"bob", fits.c_str(), 0},
        {"bob", "CREATE SEQUENCE big START WITH 99999999999999999999999", 1426},
    });
    EXPECT_EQ(run("SELECT count(*) FROM (SELECT x FROM secret WHERE rownum < 1e19)", {}, bob.get()).rows, (Rows{{"2"}}));
}

TEST_F(IsolationFilesTest, DeepNestingEndsWithAnErrorAndTheSessionGoesOn)
{
    std::string blocks, ifs = "BEGIN ";
    for (int i = 0; i < 20000; ++i) blocks += "BEGIN ", ifs += "IF 1 = 1 THEN ";
    blocks += "NULL; ";
    ifs += "NULL; ";
    for (int i = 0; i < 20000; ++i) blocks += "END; ", ifs += "END IF; ";
    ifs += "END;";
    run("INSERT INTO secret VALUES (7)", {}, bob.get());
    for (const std::string& sql : {blocks, ifs}) EXPECT_EQ(error(sql, {}, bob.get()).code(), 6550);
    run("COMMIT", {}, bob.get());
    EXPECT_EQ(run("SELECT count(*) FROM secret", {}, bob.get()).rows, (Rows{{"2"}}));
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
