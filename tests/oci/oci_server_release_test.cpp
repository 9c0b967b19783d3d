// What the session learns of the server besides the banner: its release number, and rows
// processed counted past 32 bits where the client can.
#include "oci_fixture.h"
#include "oracle/drivers/oci/oci_connection.h"

namespace tvx::oracle::oci::test {
namespace {

TEST(OciRelease, TheNumberIsReadInTheLayoutOfItsRelease)
{
    EXPECT_EQ(releaseText(0x0A200400u), "10.2.0.4.0");   // before 18: 4-bit release, 8-bit update
    EXPECT_EQ(releaseText(0x0B201205u), "11.2.1.2.5");
    EXPECT_EQ(releaseText(0x13030000u), "19.3.0.0.0");   // from 18: 8-bit release, 4-bit update
    EXPECT_EQ(releaseText(0x17050187u), "23.5.0.24.7");
}

void expectReleases(fake::FakeServer& server, Session& session, const std::function<void()>& logOn)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Oracle Database 10g Enterprise Edition Release 10.2.0.4.0 - 64bit Production", "10.2.0.4.0"},
        {"Oracle Database 19c Enterprise Edition Release 19.0.0.0.0 - Production\nVersion 19.3.0.0.0",
         "19.3.0.0.0"},
        {"Oracle Database 23ai Free Release 23.0.0.0.0 - Develop, Learn, and Run for Free\nVersion 23.5.0.24.07",
         "23.5.0.24.7"},
    };
    for (const auto& [banner, release] : cases) {
        SCOPED_TRACE(banner);
        server.setBanner(banner);
        logOn();
        EXPECT_EQ(session.versionBanner(), banner);
        EXPECT_EQ(session.serverRelease(), release);
        session.logOff();
    }
}

TEST_F(OciTest, TheSessionKnowsTheServersReleaseNumber)
{
    expectReleases(*server, session, [&] { logOn(); });
}

TEST_F(OciOldClientTest, AnOldClientReadsTheReleaseTheOlderWay)
{
    expectReleases(*server, session, [&] { logOn(); });
}

TEST_F(OciTest, RowsProcessedCountPast32Bits)
{
    server->on("UPDATE huge SET a = 1").completes(5, 5000000000LL);
    logOn();
    EXPECT_EQ(run("UPDATE huge SET a = 1")->rowsProcessed(), 5000000000LL);
}

}  // namespace
}  // namespace tvx::oracle::oci::test
