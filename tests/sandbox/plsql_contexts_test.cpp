// Application contexts: CREATE CONTEXT ... USING a package, which alone sets the attributes that
// SYS_CONTEXT reads; local ones belong to the session, ACCESSED GLOBALLY ones to every session.
#include "plsql_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class PlsqlContextsTest : public PlsqlTest {
protected:
    void SetUp() override
    {
        PlsqlTest::SetUp();
        run("CREATE OR REPLACE PACKAGE ctx_api IS PROCEDURE put(a VARCHAR2, v VARCHAR2, who VARCHAR2 := NULL); "
            "PROCEDURE wipe(a VARCHAR2 := NULL); END;");
        run("CREATE OR REPLACE PACKAGE BODY ctx_api IS "
            "PROCEDURE put(a VARCHAR2, v VARCHAR2, who VARCHAR2 := NULL) IS BEGIN "
            "dbms_session.set_context('app_ctx', a, v); dbms_session.set_context('shared_ctx', a, v, client_id => who); END; "
            "PROCEDURE wipe(a VARCHAR2 := NULL) IS BEGIN "
            "IF a IS NULL THEN dbms_session.clear_all_context('app_ctx'); ELSE dbms_session.clear_context('app_ctx', NULL, a); END IF; "
            "END; END;");
        run("CREATE CONTEXT app_ctx USING ctx_api");
        run("CREATE OR REPLACE CONTEXT shared_ctx USING scott.ctx_api ACCESSED GLOBALLY");
    }
};

TEST_F(PlsqlContextsTest, OnlyTheNamedPackageSetsWhatSysContextReads)
{
    expectPrinted({
        {"BEGIN ctx_api.put('Colour', 'Red'); dbms_output.put_line(sys_context('APP_CTX', 'colour') || ' ' || "
         "sys_context('app_ctx', 'COLOUR', 2) || ' [' || sys_context('app_ctx', 'size') || ']'); END;",
         "Red Re []\n"},
        {"BEGIN dbms_session.set_context('app_ctx', 'colour', 'Blue'); END;", "ORA-01031: insufficient privileges"},
        {"BEGIN dbms_session.set_context('no_such_ctx', 'colour', 'Blue'); END;", "ORA-01031: insufficient privileges"},
        {"BEGIN ctx_api.put('size', 'L'); ctx_api.wipe('colour'); "
         "dbms_output.put_line(nvl(sys_context('app_ctx', 'colour'), '-') || sys_context('app_ctx', 'size')); "
         "ctx_api.wipe; dbms_output.put_line(nvl(sys_context('app_ctx', 'size'), '-')); END;",
         "-L\n-\n"},
    });
    EXPECT_EQ(rows("SELECT sys_context('userenv', 'current_schema'), sys_context('app_ctx', 'current_schema') FROM dual"),
              (Rows{{"SCOTT", ""}}));
    EXPECT_EQ(error("SELECT sys_context('userenv', 'no_such_thing') FROM dual").message().substr(0, 9), "ORA-02003");
}

TEST_F(PlsqlContextsTest, LocalValuesStayInTheSessionGlobalOnesAreShared)
{
    run("BEGIN ctx_api.put('mode', 'on'); ctx_api.put('tag', 'mine', 'client-7'); END;");
    run("CREATE USER bob IDENTIFIED BY b");
    run("GRANT CREATE SESSION TO bob");
    auto bob = driver->logOn(request("bob", "b")).connection;
    const char* read = "SELECT nvl(sys_context('app_ctx', 'mode'), '-'), sys_context('shared_ctx', 'mode'), "
                       "nvl(sys_context('shared_ctx', 'tag'), '-') FROM dual";
    EXPECT_EQ(run(read, {}, bob.get()).rows, (Rows{{"-", "on", "-"}}));
    run("BEGIN dbms_session.set_identifier('client-7'); END;", {}, bob.get());
    EXPECT_EQ(run(read, {}, bob.get()).rows, (Rows{{"-", "on", "mine"}}));
}

TEST_F(PlsqlContextsTest, CreatingAndDroppingNeedsTheContextPrivileges)
{
    EXPECT_EQ(error("CREATE CONTEXT app_ctx USING ctx_api").message().substr(0, 9), "ORA-00955");
    run("CREATE USER bob IDENTIFIED BY b");
    run("GRANT CREATE SESSION TO bob");
    auto bob = driver->logOn(request("bob", "b")).connection;
    EXPECT_EQ(error("CREATE CONTEXT bob_ctx USING bob_pkg", {}, bob.get()).message().substr(0, 9), "ORA-01031");
    EXPECT_EQ(error("DROP CONTEXT app_ctx", {}, bob.get()).message().substr(0, 9), "ORA-01031");
    run("GRANT CREATE ANY CONTEXT, DROP ANY CONTEXT TO bob");
    run("CREATE CONTEXT bob_ctx USING bob_pkg", {}, bob.get());
    run("DROP CONTEXT app_ctx", {}, bob.get());
    EXPECT_EQ(rows("SELECT namespace, schema, package, type FROM dba_context ORDER BY 1"),
              (Rows{{"BOB_CTX", "BOB", "BOB_PKG", "ACCESSED LOCALLY"}, {"SHARED_CTX", "SCOTT", "CTX_API", "ACCESSED GLOBALLY"}}));
    EXPECT_EQ(error("DROP CONTEXT app_ctx").message().substr(0, 9), "ORA-04043");
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
