// A server that goes away in the middle of a call: the call fails with the client's error, the
// session shows as disconnected, later calls say "not connected", and a new logon works.
#include "oci_fixture.h"

namespace tvx::oracle::oci::test {
namespace {

TEST_F(OciTest, AConnectionLostInAnyCallShowsTheSessionDisconnected)
{
    struct Case {
        const char* name;
        const char* sql;
        uint64_t afterRows;
        int code;
    };
    // 12592 is not one of the codes the driver knows to mean a lost connection: the client's
    // own view of the server (OCI_ATTR_SERVER_STATUS) tells it.
    const Case cases[] = {
        {"in the second fetch", "SELECT n FROM big", 1000, 3113},
        {"in the first fetch", "SELECT n FROM big", 0, 3113},
        {"in an update", "UPDATE t SET a = 1", 0, 3113},
        {"with an error the driver does not list", "SELECT n FROM big", 1000, 12592},
    };
    server->on("SELECT n FROM big").generate({{"N", DataKind::Number}}, 2500, [](size_t r, RowStore& out) {
        out.addText(std::to_string(r));
    });
    server->on("UPDATE t SET a = 1").completes(5, 2);
    server->on("SELECT 1 FROM dual").returns({{"1", DataKind::Number}}, {{"1"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logOn();
        standin().dropOn(c.sql, c.afterRows, c.code);
        EXPECT_EQ(errorOf([&] { run(c.sql); }).code(), c.code);
        EXPECT_FALSE(session.connected());
        EXPECT_EQ(errorOf([&] { run("SELECT 1 FROM dual"); }).code(), kOraNotConnected);
        EXPECT_EQ(errorOf([&] { session.commit(); }).code(), kOraNotConnected);
        session.logOff();  // the handles go without a word to the lost server
        logOn();
        EXPECT_TRUE(session.connected());
        EXPECT_EQ(run("SELECT 1 FROM dual")->fieldText(0), "1");
        session.logOff();
    }
}

}  // namespace
}  // namespace tvx::oracle::oci::test
