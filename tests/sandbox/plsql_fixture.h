// A sandbox with DBMS_OUTPUT enabled: blocks print what they computed, tests compare the lines.
#pragma once

#include "sandbox_fixture.h"

namespace tvx::oracle::sandbox::test {

class PlsqlTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        connection->enableDbmsOutput(1000000);
    }
    // The lines printed since the last call, each ended by "\n".
    std::string output()
    {
        std::string all, line;
        while (connection->getDbmsOutputLine(line)) all += line + "\n";
        return all;
    }
    // Runs each block and expects its printed lines, or (for expected texts starting "ORA-") the
    // start of its error.
    struct Printed {
        const char* block;
        const char* expected;
    };
    void expectPrinted(std::initializer_list<Printed> cases, DriverConnection* c = nullptr)
    {
        for (const Printed& p : cases) {
            SCOPED_TRACE(p.block);
            std::string got;
            try {
                run(p.block, {}, c);
                got = output();
            } catch (const OracleError& e) {
                got = e.message();
                output();
            }
            std::string want = p.expected;
            if (want.rfind("ORA-", 0) == 0) EXPECT_EQ(got.substr(0, want.size()), want) << got;
            else EXPECT_EQ(got, want);
        }
    }
};

}  // namespace tvx::oracle::sandbox::test
