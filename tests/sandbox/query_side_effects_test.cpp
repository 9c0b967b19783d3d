// A function a query calls may read but not change data (ORA-14551), unless it is an autonomous
// transaction; called from PL/SQL or from a DML statement it may. A function without arguments
// is called without parentheses too, with its schema or package in front.
#include "plsql_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class QuerySideEffectsTest : public PlsqlTest {
protected:
    void SetUp() override
    {
        PlsqlTest::SetUp();
        run("CREATE TABLE audit_rows (n NUMBER)");
        run("CREATE TABLE target (n NUMBER)");
        run("CREATE OR REPLACE FUNCTION noisy RETURN NUMBER IS BEGIN INSERT INTO audit_rows VALUES (1); RETURN 7; END;");
        run("CREATE OR REPLACE FUNCTION quiet RETURN NUMBER IS n NUMBER; BEGIN SELECT count(*) INTO n FROM audit_rows; "
            "RETURN n; END;");
        run("CREATE OR REPLACE FUNCTION logged RETURN NUMBER IS PRAGMA AUTONOMOUS_TRANSACTION; "
            "BEGIN INSERT INTO audit_rows VALUES (2); COMMIT; RETURN 8; END;");
        run("CREATE OR REPLACE FUNCTION wraps RETURN NUMBER IS BEGIN RETURN noisy; END;");
        run("CREATE OR REPLACE FUNCTION dynamic RETURN NUMBER IS BEGIN EXECUTE IMMEDIATE 'DELETE FROM audit_rows'; "
            "RETURN 9; END;");
        run("CREATE OR REPLACE PACKAGE pk IS FUNCTION one RETURN NUMBER; END pk;");
        run("CREATE OR REPLACE PACKAGE BODY pk IS FUNCTION one RETURN NUMBER IS BEGIN RETURN 1; END; END pk;");
    }
};

TEST_F(QuerySideEffectsTest, DmlInAFunctionAQueryCallsIsRefused)
{
    expectPrinted({
        {"SELECT noisy() FROM dual", "ORA-14551: cannot perform a DML operation inside a query"},
        {"SELECT wraps() FROM dual", "ORA-14551: cannot perform a DML operation inside a query"},
        {"SELECT dynamic() FROM dual", "ORA-14551: cannot perform a DML operation inside a query"},
        {"INSERT INTO target VALUES (0)", ""},
        {"SELECT n FROM target WHERE n < noisy()", "ORA-14551: cannot perform a DML operation inside a query"},
        {"DECLARE x NUMBER; BEGIN SELECT noisy() INTO x FROM dual; END;",
         "ORA-14551: cannot perform a DML operation inside a query"},
        // from PL/SQL and from DML it may change data
        {"DECLARE x NUMBER; BEGIN x := noisy(); DBMS_OUTPUT.PUT_LINE(x); END;", "7\n"},
        {"BEGIN INSERT INTO target VALUES (noisy()); END;", ""},
        {"UPDATE target SET n = wraps() WHERE n = 0", ""},
        {"BEGIN DBMS_OUTPUT.PUT_LINE(quiet() || ' ' || logged()); END;", "3 8\n"},
    });
    EXPECT_EQ(value("SELECT logged() FROM dual"), "8");
    // the caller's three rows and the two the autonomous calls committed
    EXPECT_EQ(value("SELECT quiet() FROM dual"), "5");
    EXPECT_EQ(rows("SELECT n FROM target ORDER BY n"), (Rows{{"7"}, {"7"}}));
}

TEST_F(QuerySideEffectsTest, FunctionsWithoutArgumentsNeedNoParentheses)
{
    run("CREATE USER bob IDENTIFIED BY b");
    run("CREATE TABLE bob.nums (n NUMBER)");
    run("INSERT INTO bob.nums VALUES (5)");
    run("CREATE OR REPLACE FUNCTION bob.bobsum RETURN NUMBER IS s NUMBER; BEGIN SELECT sum(n) INTO s FROM bob.nums; "
        "RETURN s; END;");
    EXPECT_EQ(value("SELECT bob.bobsum FROM dual"), "5");
    EXPECT_EQ(value("SELECT quiet FROM dual"), "0");
    EXPECT_EQ(value("SELECT pk.one + scott.quiet FROM dual"), "1");
    EXPECT_EQ(value("SELECT scott.pk.one FROM dual"), "1");
    EXPECT_EQ(value("SELECT n FROM target t WHERE t.n = quiet OR 1 = 1 UNION ALL SELECT 2 FROM dual"), "2");
    EXPECT_EQ(error("SELECT nosuch FROM dual").code(), 904);
    EXPECT_EQ(error("SELECT bob.nosuch FROM dual").code(), 904);
    EXPECT_EQ(error("SELECT noisy FROM dual").code(), 14551);
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
