// Breaking a call in progress from another thread. Every wait here is bounded: a delay that a
// break fails to end would only make the test slow, and the assertions then report it.
#include <thread>

#include "fake_fixture.h"

namespace tvx::oracle::fake::fake_test {
namespace {

using namespace std::chrono_literals;

// Runs `call` on a thread; once the server reports a call waiting in a delay, `interrupt` runs.
// Returns the error the call ended with, if any.
std::optional<OracleError> interruptDuring(FakeServer& server, const std::function<void()>& call,
                                           const std::function<void()>& interrupt)
{
    // error is written on the worker and read only after join, so the two threads never touch it
    // at once.
    std::optional<OracleError> error;
    std::thread worker([&] {
        try {
            call();
        } catch (const OracleError& e) {
            error = e;
        }
    });
    // The interrupt runs whether or not a delay was seen within 10 seconds; the flag is asserted
    // only after the join.
    bool delaying = server.waitUntilDelaying(10s);
    interrupt();
    worker.join();
    EXPECT_TRUE(delaying) << "the call never reached its delay";
    return error;
}

TEST_F(FakeServerTest, BreakEndsADelayedStatementWithTheCancelError)
{
    server->on("BEGIN long_call; END;").completes(34, 0).delay(30s);
    // short_call has no delay and shows afterwards that the session still takes statements.
    server->on("BEGIN short_call; END;").completes(34, 0);
    auto error = interruptDuring(
        *server, [&] { run(*connection, "BEGIN long_call; END;"); }, [&] { connection->breakExecution(); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), kOraCancelled);
    EXPECT_EQ(error->message(), "ORA-01013: user requested cancel of current operation");
    // After the break no call is left waiting, and the break itself appears once in the log.
    EXPECT_EQ(server->delayingCalls(), 0);
    EXPECT_EQ(server->calls("break").size(), 1u);
    EXPECT_NO_THROW(run(*connection, "BEGIN short_call; END;")) << "the session stays usable";
}

TEST_F(FakeServerTest, BreakDuringFetchingEndsTheFetchAndTheCursor)
{
    server->on("SELECT slow").generate({{"N", DataKind::Number}}, 5000,
                                       [](size_t row, RowStore& out) { out.addText(std::to_string(row)); })
        .delayPerFetch(30s, 2);
    auto statement = connection->newStatement();
    std::vector<BindVariable> none;
    statement->execute("SELECT slow", none);
    RowStore rows;
    rows.reset(1);
    EXPECT_EQ(statement->fetch(rows, 1000), 1000u) << "the first fetch is not delayed";
    auto error = interruptDuring(
        *server, [&] { statement->fetch(rows, 1000); }, [&] { connection->breakExecution(); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), kOraCancelled);
    // The cancelled fetch adds nothing to the 1000 rows already held, and the cursor is finished,
    // so a later fetch fails with 1002.
    EXPECT_EQ(rows.rowCount(), 1000u);
    EXPECT_EQ(oracleErrorOf([&] { statement->fetch(rows, 1000); }).code(), 1002);
}

TEST_F(FakeServerTest, BreakReachesOnlyItsOwnSession)
{
    server->on("BEGIN long_call; END;").completes(34, 0).delay(30s);
    // This is a second session on the same server, whose break must leave the first session's call
    // waiting.
    auto other = connect();
    auto error = interruptDuring(
        *server, [&] { run(*connection, "BEGIN long_call; END;"); },
        [&] {
            other->breakExecution();
            EXPECT_EQ(server->delayingCalls(), 1) << "another session's break must not end this call";
            connection->breakExecution();
        });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), kOraCancelled);
}

TEST_F(FakeServerTest, BreakWhileIdleDoesNotCancelTheNextCall)
{
    // A break sent while nothing runs is not kept for later: this call still passes through its
    // 1ms delay and completes.
    server->on("BEGIN brief_call; END;").completes(34, 0).delay(1ms);
    connection->breakExecution();
    EXPECT_NO_THROW(run(*connection, "BEGIN brief_call; END;"));
}

TEST_F(FakeServerTest, DroppingTheConnectionEndsADelayedCall)
{
    server->on("BEGIN long_call; END;").completes(34, 0).delay(30s);
    auto error = interruptDuring(
        *server, [&] { run(*connection, "BEGIN long_call; END;"); }, [&] { server->disconnectAll(); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), 3113);
}

TEST_F(FakeServerTest, LogCanBeReadWhileACallWaits)
{
    server->on("BEGIN long_call; END;").completes(34, 0).delay(30s);
    auto error = interruptDuring(
        *server, [&] { run(*connection, "BEGIN long_call; END;"); },
        [&] {
            // The log already holds the waiting statement and can be read while the call blocks;
            // the break then ends the call.
            EXPECT_EQ(server->executedSql(), std::vector<std::string>{"BEGIN long_call; END;"});
            connection->breakExecution();
        });
    EXPECT_TRUE(error.has_value());
}

}  // namespace
}  // namespace tvx::oracle::fake::fake_test
