// The session's statement cache and prefetching: a script running the same few statements over
// and over has each text parsed once, and a small query costs one round trip.
#include "oci_fixture.h"

namespace tvx::oracle::oci::test {
namespace {

TEST_F(OciTest, RepeatedStatementsAreParsedOncePerText)
{
    const std::vector<std::string> texts = {"SELECT n FROM t WHERE k = :K", "INSERT INTO t VALUES (:K)",
                                            "UPDATE t SET n = n + 1 WHERE k = :K", "BEGIN touch(:K); END;"};
    server->on(texts[0]).returns({{"N", DataKind::Number}}, {{"1"}});
    server->on(texts[1]).completes(3, 1);
    server->on(texts[2]).completes(5, 1);
    server->on(texts[3]).completes(34);
    logOn();
    standin().resetCounters();
    for (int i = 0; i < 300; ++i) {
        Query q(&session);
        q.setSQL(texts[i % texts.size()]);
        q.declareVariable("K", otInteger);
        q.setVariable("K", Value::integer(i));
        q.execute();
    }
    EXPECT_EQ(standin().parses(), texts.size());
}

TEST_F(OciTest, ASessionLoggedOnWithAChangedPasswordKeepsAStatementCache)
{
    server->addUser("SCOTT", "TIGER");
    server->expirePassword("SCOTT");
    server->on("SELECT n FROM few").returns({{"N", DataKind::Number}}, {{"1"}});
    session.logOnChangingPassword("LION");
    ASSERT_TRUE(session.connected());
    EXPECT_EQ(server->password("SCOTT"), "LION");
    standin().resetCounters();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(run("SELECT n FROM few")->recordCount(), 1u);
    EXPECT_EQ(standin().parses(), 1u);
}

TEST_F(OciTest, ASmallQueryComesWithItsExecute)
{
    server->on("SELECT n FROM few").returns({{"N", DataKind::Number}}, {{"1"}, {"2"}, {"3"}});
    logOn();
    standin().resetCounters();
    auto q = run("SELECT n FROM few");
    EXPECT_EQ(q->recordCount(), 3u);
    EXPECT_EQ(standin().roundTrips(), 1u);
}

// A DDL may change a cached query's select list: the server refuses the stale cursor, the driver
// drops it from the cache and prepares the text afresh.
TEST_F(OciTest, ACachedQueryMadeStaleByDdlIsPreparedAgain)
{
    auto& before = server->on("SELECT * FROM t").returns({{"A", DataKind::Number}}, {{"1"}});
    before.once();
    server->on("ALTER TABLE t ADD (b NUMBER)").completes(15);
    logOn();
    standin().resetCounters();
    EXPECT_EQ(run("SELECT * FROM t")->fieldCount(), 1);
    run("ALTER TABLE t ADD (b NUMBER)");
    server->on("SELECT * FROM t").returns({{"A", DataKind::Number}, {"B", DataKind::Number}}, {{"1", "2"}});
    auto q = run("SELECT * FROM t");
    ASSERT_EQ(q->fieldCount(), 2);
    EXPECT_EQ(q->fieldText(1), "2");
    EXPECT_EQ(standin().parses(), 3u);
}

// Only a query is run again after such an error: a block may have done something before failing.
TEST_F(OciTest, ABlockFailingLikeAStaleCursorRunsOnce)
{
    server->on("BEGIN p; END;").fails(932, "inconsistent datatypes: expected NUMBER got DATE");
    logOn();
    size_t before = server->calls("execute").size();
    EXPECT_EQ(errorOf([&] { run("BEGIN p; END;"); }).code(), 932);
    EXPECT_EQ(server->calls("execute").size(), before + 1);
}

// A statement that failed is not kept: the next run of its text is parsed again.
TEST_F(OciTest, AFailedStatementLeavesTheCache)
{
    server->on("SELECT * FROM missing").fails(942, "table or view does not exist", 14);
    logOn();
    standin().resetCounters();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(errorOf([&] { run("SELECT * FROM missing"); }).code(), 942);
    EXPECT_EQ(standin().parses(), 2u);
}

}  // namespace
}  // namespace tvx::oracle::oci::test
