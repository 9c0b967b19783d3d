// Cursors declared SELECT ... FOR UPDATE, and UPDATE / DELETE ... WHERE CURRENT OF the row a
// cursor fetched last, as Oracle's PL/SQL Language Reference describes them.
#include "plsql_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class PlsqlCursorUpdateTest : public PlsqlTest {
protected:
    void SetUp() override
    {
        PlsqlTest::SetUp();
        run("CREATE TABLE acct (id NUMBER PRIMARY KEY, owner VARCHAR2(10), bal NUMBER)");
        run("CREATE INDEX acct_bal ON acct (bal)");
        run("INSERT INTO acct VALUES (1, 'ANN', 100)");
        run("INSERT INTO acct VALUES (2, 'BOB', 200)");
        run("INSERT INTO acct VALUES (3, 'CY', 300)");
    }
    std::string table()
    {
        std::string all;
        for (const auto& r : rows("SELECT id, owner, bal FROM acct ORDER BY id")) all += r[0] + " " + r[1] + " " + r[2] + "\n";
        return all;
    }
};

// Each row is updated once, even when the update moves it along the index the cursor reads:
// the cursor's rows are the ones there were at OPEN.
TEST_F(PlsqlCursorUpdateTest, CurrentOfUpdatesTheFetchedRowOnce)
{
    run("DECLARE CURSOR c IS SELECT id FROM acct WHERE bal > 0 FOR UPDATE OF bal NOWAIT;\n"
        "BEGIN FOR r IN c LOOP UPDATE acct SET bal = bal + 1000 WHERE CURRENT OF c; END LOOP; END;");
    EXPECT_EQ(table(), "1 ANN 1100\n2 BOB 1200\n3 CY 1300\n");
}

TEST_F(PlsqlCursorUpdateTest, CurrentOfWithAliasesJoinsAndExplicitFetches)
{
    expectPrinted({
        {"DECLARE CURSOR c IS SELECT * FROM acct a FOR UPDATE WAIT 5; r c%ROWTYPE;\n"
         "BEGIN OPEN c; LOOP FETCH c INTO r; EXIT WHEN c%NOTFOUND;\n"
         "  IF r.id = 2 THEN DELETE FROM acct WHERE CURRENT OF c; DBMS_OUTPUT.PUT_LINE('deleted ' || SQL%ROWCOUNT); END IF;\n"
         "END LOOP; DBMS_OUTPUT.PUT_LINE(c%ROWCOUNT); CLOSE c; END;",
         "deleted 1\n3\n"},
        // a join names its table through FOR UPDATE OF alias.column
        {"DECLARE CURSOR c IS SELECT a.owner FROM acct a, acct b WHERE a.id = b.id AND a.id = 3 FOR UPDATE OF a.bal SKIP LOCKED;\n"
         "BEGIN FOR r IN c LOOP UPDATE acct SET owner = LOWER(owner) WHERE CURRENT OF c; END LOOP; END;",
         ""},
    });
    EXPECT_EQ(table(), "1 ANN 100\n3 cy 300\n");
}

// Not open: ORA-01001; open but before the first row or after the last: NO_DATA_FOUND; a join
// locked without naming its table has no one rowid: ORA-01410; after COMMIT, ORA-01002.
TEST_F(PlsqlCursorUpdateTest, CurrentOfWithoutACurrentRow)
{
    const char* cases[][2] = {
        {"OPEN c; UPDATE acct SET bal = 0 WHERE CURRENT OF c;", "ORA-01403: no data found\n"},
        {"OPEN c; LOOP FETCH c INTO n; EXIT WHEN c%NOTFOUND; END LOOP; DELETE FROM acct WHERE CURRENT OF c;",
         "ORA-01403: no data found\n"},
        {"UPDATE acct SET bal = 0 WHERE CURRENT OF c;", "ORA-01001: invalid cursor\n"},
        {"OPEN j; FETCH j INTO n; UPDATE acct SET bal = 0 WHERE CURRENT OF j;", "ORA-01410: invalid ROWID\n"},
        // COMMIT releases the rows: the cursor fetches no more
        {"OPEN c; FETCH c INTO n; COMMIT; FETCH c INTO n;", "ORA-01002: fetch out of sequence\n"},
    };
    for (const auto& [body, printed] : cases) {
        SCOPED_TRACE(body);
        run(std::string("DECLARE CURSOR c IS SELECT id FROM acct FOR UPDATE;\n"
                        "CURSOR j IS SELECT a.id FROM acct a JOIN acct b ON a.id = b.id FOR UPDATE; n NUMBER;\n"
                        "BEGIN ") + body + "\nEXCEPTION WHEN OTHERS THEN DBMS_OUTPUT.PUT_LINE(SQLERRM); END;");
        EXPECT_EQ(output(), printed);
    }
    EXPECT_EQ(table(), "1 ANN 100\n2 BOB 200\n3 CY 300\n");
}

TEST_F(PlsqlCursorUpdateTest, CurrentOfNeedsACursorDeclaredForUpdate)
{
    OracleError e = error("DECLARE CURSOR c IS SELECT id FROM acct;\n"
                          "BEGIN FOR r IN c LOOP DELETE FROM acct WHERE CURRENT OF c; END LOOP; END;");
    EXPECT_NE(e.message().find("PLS-00404: cursor 'C' must be declared with FOR UPDATE to use with CURRENT OF"), std::string::npos)
        << e.message();
    EXPECT_EQ(table(), "1 ANN 100\n2 BOB 200\n3 CY 300\n");
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
