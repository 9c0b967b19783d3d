// A script engine logged on to the scripted test server, for engine and console-command tests.
// Runs go through the host interface (on the engine's run thread); between runs the test reads
// and sets the engine's fields directly.
//
//     TEST_F(EngineTest, ...) {
//         server->on("SELECT 1 FROM dual").returns({{"1", DataKind::Number}}, {{"1"}});
//         EXPECT_EQ(run("select 1 from dual;"), "SQL> select 1 from dual;\n...");
//     }
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/oracle_script.h"
#include "engine/script_host.h"
#include "oracle/drivers/fake/fake_server.h"
#include "oracle/session.h"
#include "recording_events.h"

namespace tvx::testing {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_shared<oracle::fake::FakeServer>("FAKE");
        session.setDriver(server);
        session.LogonUsername = "SCOTT";
        session.LogonPassword = "TIGER";
        session.LogonDatabase = "FAKE";
        session.logOn();
        script.KeepOutput = true;  // the tests read the document
        script.MaxRowCount = 50000;
        script.Timing = false;  // elapsed times differ from run to run
    }

    // Runs a script (lines separated by "\n") and returns the plain text it wrote.
    std::string run(const std::string& text)
    {
        script.ClearOutput();
        events.clear();
        EXPECT_TRUE(host.Run(text));
        host.Wait();
        return script.Output.asPlainText();
    }

    // The output of a one-line command without its echo line.
    std::string command(const std::string& text)
    {
        std::string out = run(text);
        const std::string echo = "SQL> " + text + "\n";
        EXPECT_EQ(out.rfind(echo, 0), 0u) << out;
        return out.substr(echo.size());
    }

    std::shared_ptr<oracle::fake::FakeServer> server;
    oracle::Session session;
    RecordingEvents events;
    ScriptHost host{session, events};
    TVxOracleScript& script = host.Engine();
};

}  // namespace tvx::testing
