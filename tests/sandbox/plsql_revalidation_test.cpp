// Units created in any order: one naming a unit not there yet is stored INVALID, and Oracle
// compiles it again on its first call (automatic revalidation) or on ALTER ... COMPILE.
#include "plsql_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class PlsqlRevalidationTest : public PlsqlTest {
protected:
    std::string status(const std::string& name, const std::string& type)
    {
        return value("SELECT status FROM user_objects WHERE object_name = '" + name + "' AND object_type = '" + type + "'");
    }
};

TEST_F(PlsqlRevalidationTest, AnInvalidUnitIsCompiledAgainWhenCalled)
{
    run("CREATE PROCEDURE first_one IS BEGIN second_one; END;");
    EXPECT_EQ(status("FIRST_ONE", "PROCEDURE"), "INVALID");
    run("CREATE PROCEDURE second_one IS BEGIN DBMS_OUTPUT.PUT_LINE('second'); END;");
    // inside an open transaction too: the caller's row stays uncommitted
    run("CREATE TABLE log_t (n NUMBER)");
    run("INSERT INTO log_t VALUES (1)");
    expectPrinted({{"BEGIN first_one; END;", "second\n"}});
    EXPECT_EQ(status("FIRST_ONE", "PROCEDURE"), "VALID");
    run("ROLLBACK");
    EXPECT_EQ(value("SELECT COUNT(*) FROM log_t"), "0");
    // still missing: invalid, and the call says so
    run("CREATE PROCEDURE lonely IS BEGIN nobody; END;");
    expectPrinted({{"BEGIN lonely; END;", "ORA-06550: line 1, column 7:\nPLS-00905: object"}});
}

TEST_F(PlsqlRevalidationTest, AlterCompileRevalidatesSpecAndBody)
{
    run("CREATE PACKAGE pk IS PROCEDURE go; END;");
    run("CREATE PACKAGE BODY pk IS PROCEDURE go IS BEGIN helper; END; END;");
    EXPECT_EQ(status("PK", "PACKAGE BODY"), "INVALID");
    EXPECT_NE(run("ALTER PACKAGE pk COMPILE BODY").result.warningFlags, 0);  // still with errors
    run("CREATE PROCEDURE helper IS BEGIN DBMS_OUTPUT.PUT_LINE('helped'); END;");
    EXPECT_EQ(run("ALTER PACKAGE pk COMPILE").result.warningFlags, 0);
    EXPECT_EQ(status("PK", "PACKAGE BODY"), "VALID");
    EXPECT_EQ(value("SELECT COUNT(*) FROM user_errors WHERE name = 'PK'"), "0");
    expectPrinted({{"BEGIN pk.go; END;", "helped\n"}});
    EXPECT_EQ(error("ALTER PROCEDURE nosuch COMPILE").code(), 4043);
    EXPECT_EQ(error("ALTER PROCEDURE helper RECOMPILE").code(), 922);
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
