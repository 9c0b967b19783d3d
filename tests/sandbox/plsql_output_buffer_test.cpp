// DBMS_OUTPUT's buffer: a size under 2,000 bytes gets 2,000, as DBMS_OUTPUT.ENABLE documents.
#include "sandbox_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class PlsqlOutputBufferTest : public SandboxTest {};

TEST_F(PlsqlOutputBufferTest, ASmallBufferHoldsTwoThousandBytes)
{
    connection->enableDbmsOutput(1000);
    run("BEGIN FOR i IN 1 .. 19 LOOP DBMS_OUTPUT.PUT_LINE(RPAD('x', 100, 'x')); END LOOP; END;");
    OracleError e = error("BEGIN FOR i IN 1 .. 2 LOOP DBMS_OUTPUT.PUT_LINE(RPAD('y', 100, 'y')); END LOOP; END;");
    EXPECT_NE(e.message().find("ORU-10027: buffer overflow, limit of 2000 bytes"), std::string::npos) << e.message();
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
