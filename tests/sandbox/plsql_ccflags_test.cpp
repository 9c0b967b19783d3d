// PLSQL_CCFLAGS: a unit is compiled with the session's flags ($$name in its conditional
// compilation), keeps them when it is loaded again, and ALTER ... COMPILE PLSQL_CCFLAGS = '...'
// changes them.
#include "plsql_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

using PlsqlCcflagsTest = PlsqlTest;

TEST_F(PlsqlCcflagsTest, UnitsKeepTheFlagsTheyWereCompiledWith)
{
    run("ALTER SESSION SET PLSQL_CCFLAGS = 'installing:TRUE, level:3'");
    run("CREATE PROCEDURE say IS BEGIN $IF $$installing $THEN dbms_output.put_line('installing ' || $$level); "
        "$ELSE missing_package.call; $END END;");
    run("ALTER SESSION SET PLSQL_CCFLAGS = ''");
    expectPrinted({{"BEGIN say; END;", "installing 3\n"}});
    EXPECT_EQ(value("SELECT status FROM user_objects WHERE object_name = 'SAY'"), "VALID");
    run("ALTER PROCEDURE say COMPILE PLSQL_CCFLAGS = 'installing:FALSE'");
    EXPECT_EQ(value("SELECT status FROM user_objects WHERE object_name = 'SAY'"), "INVALID");
    run("ALTER PROCEDURE say COMPILE PLSQL_CCFLAGS = 'installing:TRUE'");
    expectPrinted({{"BEGIN say; END;", "installing \n"}});
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
