// The server version number read from a logon banner, and what a logon writes.
#include <gtest/gtest.h>

#include "engine/session_banner.h"
#include "engine_fixture.h"

namespace tvx::testing {
namespace {

TEST(ServerVersion, ReadFromTheReleaseInTheBanner)
{
    struct Case {
        const char* banner;
        int previous;
        int version;
    } cases[] = {
        {"Oracle9i Enterprise Edition Release 9.2.0.1.0 - Production", 0, 902000100},
        {"Oracle Database 10g Enterprise Edition Release 10.2.0.4.0 - Production", 0, 1002000400},
        {"Oracle Database 11g Release 11.2.0.3.0 - 64bit Production", 0, 1102000300},
        {"Oracle Database 12c Release 12.1.0.2.0 - 64bit Production", 0, 1201000200},
        {"Oracle Database 23ai Release 23.0.0.0.0 - Production", 0, 1102000000},  // past 32 bits
        {"Oracle Database 11g Release 11.1.0.6.0", 0, 1101000000},             // no blank after it
        {"Oracle Database Release x.y - Production", 0, 1102000000},           // not a number
        {"Oracle8 Server", 7, 800000000},
        {"Personal Oracle9 ", 0, 900000000},
        {"Some other server", 1234, 1234},
        {"Tarvex Sandbox Database Release 11.2.0.1.0 - SQLite 3.40.1", 0, 1102000100},
        {"Oracle Database 10g Release 10.2.0.1.0 - Production\nPL/SQL Release 10.2.0.1.0", 0, 1002000100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServerVersionFromBanner(c.banner, c.previous), c.version) << c.banner;
}

TEST_F(EngineTest, AfterLogonTheBannerIsWrittenAndTheClientNamed)
{
    server->setBanner("Oracle Database 10g Release 10.2.0.1.0 - Production\r\nPL/SQL Release 10.2.0.1.0");
    server->on("BEGIN DBMS_APPLICATION_INFO.SET_CLIENT_INFO(client_info => :client_info); END;").completes(34);
    script.ClearOutput();
    std::string banner = ApplyAfterLogon(script, session);
    EXPECT_EQ(script.ServerVersion, 1002000100);
    EXPECT_EQ(script.Output.asPlainText(),
              "Подключение к: FAKE\nOracle Database 10g Release 10.2.0.1.0 - Production\nPL/SQL Release 10.2.0.1.0\n\n");
    auto executes = server->calls("execute");
    ASSERT_EQ(executes.size(), 1u);
    EXPECT_EQ(executes[0].binds.at(0).value.asText(), "Tarvex");
}

}  // namespace
}  // namespace tvx::testing
