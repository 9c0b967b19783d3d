// Global temporary tables: each session sees only its own rows; ON COMMIT DELETE ROWS empties
// them at each commit, PRESERVE ROWS keeps them for the session; the dictionary says which.
#include "sandbox_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class TemporaryTablesTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        run("CREATE GLOBAL TEMPORARY TABLE work_rows (id NUMBER PRIMARY KEY, d DATE) ON COMMIT DELETE ROWS");
        run("CREATE GLOBAL TEMPORARY TABLE kept_rows (id NUMBER, note VARCHAR2(10)) ON COMMIT PRESERVE ROWS");
    }
};

TEST_F(TemporaryTablesTest, CommitEmptiesDeleteRowsTablesOnly)
{
    run("INSERT INTO work_rows VALUES (1, DATE '2024-01-02')");
    run("INSERT INTO kept_rows VALUES (1, 'a')");
    EXPECT_EQ(rows("SELECT id, to_char(d, 'YYYY-MM-DD') FROM work_rows"), (Rows{{"1", "2024-01-02"}}));
    EXPECT_EQ(error("INSERT INTO work_rows VALUES (1, NULL)").code(), 1);
    run("COMMIT");
    EXPECT_EQ(value("SELECT count(*) FROM work_rows"), "0");
    EXPECT_EQ(value("SELECT count(*) FROM scott.kept_rows"), "1");
    run("INSERT INTO kept_rows VALUES (2, 'b')");
    run("ROLLBACK");
    EXPECT_EQ(value("SELECT count(*) FROM kept_rows"), "1");
    run("INSERT INTO kept_rows VALUES (3, 'c')");
    run("TRUNCATE TABLE kept_rows");
    EXPECT_EQ(value("SELECT count(*) FROM kept_rows"), "0");
}

TEST_F(TemporaryTablesTest, RowsArePrivateToTheSession)
{
    run("INSERT INTO kept_rows VALUES (1, 'mine')");
    run("COMMIT");
    auto other = driver->logOn(request("scott", "tiger")).connection;
    EXPECT_EQ(run("SELECT count(*) FROM kept_rows", {}, other.get()).rows, (Rows{{"0"}}));
    run("INSERT INTO kept_rows VALUES (2, 'theirs')", {}, other.get());
    run("COMMIT", {}, other.get());
    EXPECT_EQ(rows("SELECT note FROM kept_rows"), (Rows{{"mine"}}));
    EXPECT_EQ(run("SELECT note FROM kept_rows", {}, other.get()).rows, (Rows{{"theirs"}}));
    // another user needs the privileges on the table, as for any table
    run("CREATE USER bob IDENTIFIED BY b");
    run("GRANT CREATE SESSION TO bob");
    auto bob = driver->logOn(request("bob", "b")).connection;
    EXPECT_EQ(error("SELECT count(*) FROM scott.kept_rows", {}, bob.get()).code(), 942);
    run("GRANT SELECT ON kept_rows TO bob");
    EXPECT_EQ(run("SELECT count(*) FROM scott.kept_rows", {}, bob.get()).rows, (Rows{{"0"}}));
    EXPECT_EQ(error("INSERT INTO scott.kept_rows VALUES (9, 'x')", {}, bob.get()).code(), 1031);
}

TEST_F(TemporaryTablesTest, PlsqlUsesTheSessionRowsAndTheDictionaryKnowsThem)
{
    run("CREATE PROCEDURE fill(n NUMBER) IS BEGIN FOR i IN 1 .. n LOOP INSERT INTO work_rows VALUES (i, SYSDATE); END LOOP; END;");
    run("BEGIN fill(3); END;");
    EXPECT_EQ(value("SELECT count(*) FROM work_rows"), "3");
    EXPECT_EQ(rows("SELECT table_name, temporary, duration FROM user_tables ORDER BY 1"),
              (Rows{{"KEPT_ROWS", "Y", "SYS$SESSION"}, {"WORK_ROWS", "Y", "SYS$TRANSACTION"}}));
    run("DROP TABLE kept_rows");
    run("CREATE TABLE kept_rows (id NUMBER)");
    run("INSERT INTO kept_rows VALUES (1)");
    run("COMMIT");
    EXPECT_EQ(rows("SELECT table_name, temporary FROM user_tables ORDER BY 1"), (Rows{{"KEPT_ROWS", "N"}, {"WORK_ROWS", "Y"}}));
    EXPECT_EQ(value("SELECT count(*) FROM kept_rows"), "1");
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
