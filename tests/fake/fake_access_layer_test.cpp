// The scripted test server under the access layer, used the way engine tests use it: a Session
// on the server, Query objects on the session.
#include <thread>

#include "fake_fixture.h"
#include "oracle/query.h"
#include "oracle/session.h"

namespace tvx::oracle::fake::fake_test {
namespace {

using namespace std::chrono_literals;

class FakeAccessLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server->addUser("SCOTT", "TIGER");
        // setDriver comes before logOn so that the logon goes to this test's server; the connect
        // string gives the credentials in lower case, while SCOTT/TIGER were added in upper case.
        session.setDriver(server);
        session.LogonUsername = "scott/tiger@fake";
        session.logOn();
    }

    // Each test gets a fresh server for the database FAKE, so its call log starts empty apart from
    // SetUp's logon.
    std::shared_ptr<FakeServer> server = std::make_shared<FakeServer>("FAKE");
    Session session;
};

TEST_F(FakeAccessLayerTest, SessionLogsOnWithTheSplitConnectString)
{
    // SetUp logged on once, so the log holds one logon, with the connect string split at the slash
    // and the at sign into user, password and database.
    std::vector<Call> logons = server->calls("logon");
    ASSERT_EQ(logons.size(), 1u);
    EXPECT_EQ(logons[0].user, "scott");
    EXPECT_EQ(logons[0].password, "tiger");
    EXPECT_EQ(logons[0].database, "fake");
    EXPECT_TRUE(session.connected());

    // A second logOn with a scripted warning keeps the warning on the session instead of throwing.
    // The first session is logged off before the new one opens, which leaves one session open.
    server->warnOnLogon(OracleError::ora(kOraPasswordGrace, "the account is in its grace period"));
    session.logOn();
    ASSERT_TRUE(session.logonWarning().has_value());
    EXPECT_EQ(session.logonWarning()->code(), kOraPasswordGrace);
    EXPECT_EQ(server->calls("logoff").size(), 1u) << "logging on again ends the old session first";
    EXPECT_EQ(server->openSessions(), 1);
}

TEST_F(FakeAccessLayerTest, QueryReadsEveryRowInThousandRowRoundTrips)
{
    // The generator fills 2500 rows whose only column holds the row's 1-based number as text, so
    // row 0 reads "1".
    server->on("SELECT n FROM big").generate({{"N", DataKind::Number}}, 2500,
                                             [](size_t row, RowStore& out) { out.addText(std::to_string(row + 1)); });
    Query query(&session);
    query.setSQL("SELECT n FROM big");
    query.execute();
    EXPECT_EQ(query.recordCount(), 2500u);
    EXPECT_EQ(query.rowsProcessed(), 2500);
    EXPECT_EQ(query.fieldText(0), "1");
    // 2500 rows at 1000 a round trip take fetches of 1000, 1000 and 500 plus one that returns
    // nothing, four calls in all; the first asks for 1000.
    std::vector<Call> fetches = server->calls("fetch");
    ASSERT_EQ(fetches.size(), 4u);
    EXPECT_EQ(fetches[0].number, 1000);
}

TEST_F(FakeAccessLayerTest, RowsUsedUpAfterEachFetchAreNotKept)
{
    server->on("SELECT n FROM big").generate({{"N", DataKind::Number}}, 2500,
                                             [](size_t row, RowStore& out) { out.addText(std::to_string(row + 1)); });
    // Each case gives a row limit, the record up to which the hook lets held rows go, the rows
    // still held after open, the recNo the walk ends on, and the first record of each batch.
    const struct {
        size_t rowLimit;
        size_t dropUpTo;  // the hook uses up the rows held while they end by this record
        size_t heldAtEnd;
        size_t lastRecord;
        const char* batches;  // each batch's first record: its number and value
    } cases[] = {
        {SIZE_MAX, SIZE_MAX, 0, 2500, "1=1 1001=1001 2001=2001 "},
        {1201, SIZE_MAX, 0, 1201, "1=1 1001=1001 "},
        {SIZE_MAX, 1000, 1500, 2500, "1=1 1001=1001 1001=1001 "},
    };
    for (const auto& c : cases) {
        DataSet data(&session);
        data.setRowLimit(c.rowLimit);
        std::string batches;
        // The hook returns true, letting the batch go, while the last held record (first recNo
        // plus recordCount minus one) is at or before dropUpTo. With dropUpTo 1000 the first batch
        // ends at 1000 and goes. The second starts at 1001 and ends at 2000, so it stays. The
        // third again starts at 1001 and holds 1001 to 2500, 1500 rows.
        data.afterFetchBatch = [&](Query& q) {
            q.first();
            batches += std::to_string(q.recNo()) + "=" + std::string(q.fieldText(0)) + " ";
            return q.recNo() - 1 + q.recordCount() <= c.dropUpTo;
        };
        data.setSQL("SELECT n FROM big");
        data.open();
        EXPECT_EQ(batches, c.batches) << c.dropUpTo;
        // rowsProcessed is 2500 in every case, including the one with the 1201 row limit, while
        // recordCount counts only the rows still held.
        EXPECT_EQ(data.rowsProcessed(), 2500) << c.dropUpTo;
        EXPECT_EQ(data.recordCount(), c.heldAtEnd) << c.dropUpTo;
        // Walking the held rows leaves recNo at the last record fetched, even when no rows are
        // held: 2500, or 1201 under the limit.
        for (data.first(); !data.eof(); data.next()) {
        }
        EXPECT_EQ(data.recNo(), c.lastRecord) << c.dropUpTo;
    }
}

TEST_F(FakeAccessLayerTest, StoppingInTheFetchHookEndsFetching)
{
    server->on("SELECT n FROM big").generate({{"N", DataKind::Number}}, 2500,
                                             [](size_t row, RowStore& out) { out.addText(std::to_string(row + 1)); });
    DataSet data(&session);
    // The hook answers false once record reaches 1500, which lies in the second batch of 1000.
    // open then stops with 1500 records and makes no third fetch.
    data.afterFetchRecord = [](const Query&, size_t record) { return record < 1500; };
    data.setSQL("SELECT n FROM big");
    data.open();
    EXPECT_EQ(data.recordCount(), 1500u);
    EXPECT_EQ(server->calls("fetch").size(), 2u);
}

TEST_F(FakeAccessLayerTest, ErrorOffsetBecomesLineAndPosition)
{
    const std::string sql = "SELECT a,\n       x\nFROM t";
    server->on(sql).fails(904, "ORA-00904: \"X\": invalid identifier", 17);
    Query query(&session);
    query.setSQL(sql);
    OracleError e = oracleErrorOf([&] { query.execute(); });
    EXPECT_EQ(e.code(), 904);
    EXPECT_EQ(query.errorLine(), 2);
    EXPECT_EQ(query.errorPosition(), 8);
}

TEST_F(FakeAccessLayerTest, OutValuesAndServerOutputReachTheCaller)
{
    // The rule ends the block with function code 34 and one row processed, sets N to 3 and leaves
    // the lines a and b in the server output.
    server->on("BEGIN :n := 3; END;").completes(34, 1).out("N", Value::integer(3)).dbmsOutput({"a", "b"});
    session.enableDbmsOutput(20000);
    Query query(&session);
    query.setSQL("BEGIN :n := 3; END;");
    query.declareVariable("n", otInteger);
    query.setVariable("n", Value::null());
    query.execute();
    // The variable was declared as n and is read back as N; the OUT value replaced the null it was
    // bound with.
    EXPECT_EQ(query.getVariable("N"), Value::integer(3));
    EXPECT_EQ(query.functionCode(), 34);
    EXPECT_EQ(query.rowsProcessed(), 1);
    std::string line;
    std::vector<std::string> lines;
    // getDbmsOutputLine returns false once the lines are used up, which ends the loop after b.
    while (session.getDbmsOutputLine(line))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(server->calls("execute").size(), 1u);
    // The execute log keeps the bind as it went in, null, not the OUT value written back.
    EXPECT_TRUE(server->calls("execute")[0].binds.at(0).value.isNull());
}

TEST_F(FakeAccessLayerTest, SessionBreakStopsAQueryRunningOnAnotherThread)
{
    // The 30 second delay outlasts the 10 second wait below, so the call is still waiting when the
    // break comes.
    server->on("BEGIN long_call; END;").completes(34, 0).delay(30s);
    Query query(&session);
    query.setSQL("BEGIN long_call; END;");
    std::optional<OracleError> error;
    std::thread worker([&] {
        try {
            query.execute();
        } catch (const OracleError& e) {
            error = e;
        }
    });
    // The break goes out whether or not the wait saw the delay. The flag and error are checked
    // only after the worker has joined.
    bool delaying = server->waitUntilDelaying(10s);
    session.breakExecution();
    worker.join();
    EXPECT_TRUE(delaying);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), kOraCancelled);
    // A cancel carries no position in the text, and errorLine stays 0.
    EXPECT_EQ(query.errorLine(), 0);
}

TEST_F(FakeAccessLayerTest, LobWrittenThroughAFieldShowsInTheNextQuery)
{
    server->on("SELECT doc FROM docs").returns({{"DOC", DataKind::Clob}}, {{"0123456789"}});
    Query query(&session);
    query.setSQL("SELECT doc FROM docs");
    query.execute();
    std::shared_ptr<LobLocator> lob = query.fieldLob(0);
    ASSERT_NE(lob, nullptr);
    // Writing three characters at position 0 overwrites the first three and keeps the length, so
    // the next execute reads abc3456789 from the same cell.
    lob->seek(0);
    lob->write("abc");
    query.execute();
    EXPECT_EQ(query.fieldText(0), "abc3456789");
}

TEST_F(FakeAccessLayerTest, SessionTemporaryLobIsFilledByAStatement)
{
    server->on("BEGIN :c := f; END;").completes(34, 1).outLob("C", "filled");
    // The temporary LOB comes from the logged-on session and is bound as C; the rule's OUT LOB
    // fills that same locator.
    std::shared_ptr<LobLocator> lob = session.createLob(LobKind::Clob);
    Query query(&session);
    query.setSQL("BEGIN :c := f; END;");
    query.declareVariable("C", otCLOB);
    query.setComplexVariable("C", lob);
    query.execute();
    EXPECT_EQ(lob->read(), "filled");
}

TEST_F(FakeAccessLayerTest, PasswordChangeGoesToTheServer)
{
    // The stored password for SCOTT becomes LION. The log records the user and old password as the
    // connect string gave them.
    session.changePassword("LION");
    EXPECT_EQ(server->password("SCOTT"), "LION");
    std::vector<Call> changes = server->calls("change_password");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].user, "scott");
    EXPECT_EQ(changes[0].password, "tiger");
    EXPECT_EQ(changes[0].newPassword, "LION");
}

TEST(FakeRegistration, SessionFindsTheServerByDatabaseNameWhileRegistered)
{
    // This session has no driver set; it reaches the server only through the registration, matched
    // by the database part of the connect string despite the different case.
    auto server = std::make_shared<FakeServer>("FAKE_REGISTERED");
    Session session;
    session.LogonUsername = "scott/tiger@fake_registered";
    {
        ScopedRegistration registration(server);
        session.logOn();
        EXPECT_EQ(server->calls("logon").size(), 1u);
    }
    // Once the registration is gone, the same logOn finds no server and fails with 12154.
    EXPECT_EQ(oracleErrorOf([&] { session.logOn(); }).code(), 12154);
}

}  // namespace
}  // namespace tvx::oracle::fake::fake_test
