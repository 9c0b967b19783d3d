// The PL/SQL language in the sandbox: each block prints what it computed through DBMS_OUTPUT.
#include <chrono>
#include <thread>

#include "sandbox_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class PlsqlLanguageTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        connection->enableDbmsOutput(1000000);
        run("CREATE TABLE emp (id NUMBER PRIMARY KEY, name VARCHAR2(20), sal NUMBER, hired DATE)");
        run("INSERT INTO emp VALUES (1, 'KING', 5000, DATE '2001-02-03')");
        run("INSERT INTO emp VALUES (2, 'SCOTT', 3000, DATE '2002-03-04')");
        run("INSERT INTO emp VALUES (3, 'ADAMS', 1100, NULL)");
    }
    std::string output()
    {
        std::string all, line;
        while (connection->getDbmsOutputLine(line)) all += line + "\n";
        return all;
    }
};

TEST_F(PlsqlLanguageTest, BlocksPrintWhatTheyCompute)
{
    struct Case {
        const char* block;
        const char* printed;
    };
    const Case cases[] = {
        {"DECLARE FUNCTION sq(x NUMBER) RETURN NUMBER IS BEGIN RETURN x * x; END;\n"
         "BEGIN DBMS_OUTPUT.PUT_LINE(sq(7)); END;", "49\n"},
        {"DECLARE PROCEDURE two(a IN NUMBER, b OUT NUMBER, c IN OUT VARCHAR2) IS BEGIN b := a * 2; c := c || '!'; END;\n"
         "  x NUMBER; s VARCHAR2(10) := 'hi';\nBEGIN two(21, x, s); DBMS_OUTPUT.PUT_LINE(x || ' ' || s); END;", "42 hi!\n"},
        {"DECLARE r emp%ROWTYPE; n emp.name%TYPE;\nBEGIN SELECT * INTO r FROM emp WHERE id = 2; n := r.name;\n"
         "  DBMS_OUTPUT.PUT_LINE(n || ' ' || r.sal); END;", "SCOTT 3000\n"},
        {"DECLARE CURSOR c(minsal NUMBER) IS SELECT name FROM emp WHERE sal > minsal ORDER BY id; v VARCHAR2(20);\n"
         "BEGIN OPEN c(2000); LOOP FETCH c INTO v; EXIT WHEN c%NOTFOUND; DBMS_OUTPUT.PUT_LINE(c%ROWCOUNT || v); END LOOP;\n"
         "  CLOSE c; END;", "1KING\n2SCOTT\n"},
        {"BEGIN FOR r IN (SELECT name, sal FROM emp ORDER BY sal) LOOP\n"
         "  CONTINUE WHEN r.sal > 4000; DBMS_OUTPUT.PUT_LINE(r.name); END LOOP; END;", "ADAMS\nSCOTT\n"},
        {"DECLARE e_low EXCEPTION; PRAGMA EXCEPTION_INIT(e_low, -20010);\n"
         "BEGIN RAISE_APPLICATION_ERROR(-20010, 'too low');\n"
         "EXCEPTION WHEN e_low THEN DBMS_OUTPUT.PUT_LINE(SQLCODE || ': ' || SQLERRM); END;", "-20010: ORA-20010: too low\n"},
        {"DECLARE mine EXCEPTION; BEGIN RAISE mine; EXCEPTION WHEN mine THEN DBMS_OUTPUT.PUT_LINE('caught ' || SQLCODE); END;",
         "caught 1\n"},
        {"DECLARE n NUMBER; BEGIN n := 1 / 0; EXCEPTION WHEN ZERO_DIVIDE THEN DBMS_OUTPUT.PUT_LINE(SQLERRM); END;",
         "ORA-01476: divisor is equal to zero\n"},
        {"DECLARE g VARCHAR2(10); BEGIN FOR i IN REVERSE 1..3 LOOP\n"
         "  g := CASE i WHEN 1 THEN 'one' WHEN 2 THEN 'two' ELSE 'many' END;\n"
         "  CASE WHEN i > 2 THEN DBMS_OUTPUT.PUT_LINE('big ' || g); ELSE DBMS_OUTPUT.PUT_LINE(g); END CASE; END LOOP; END;",
         "big many\ntwo\none\n"},
        {"DECLARE TYPE t_tab IS TABLE OF VARCHAR2(20) INDEX BY PLS_INTEGER; t t_tab; i PLS_INTEGER;\n"
         "BEGIN t(5) := 'e'; t(1) := 'a'; t(3) := 'c'; t.DELETE(3); i := t.FIRST;\n"
         "  WHILE i IS NOT NULL LOOP DBMS_OUTPUT.PUT_LINE(i || t(i)); i := t.NEXT(i); END LOOP;\n"
         "  DBMS_OUTPUT.PUT_LINE(t.COUNT || ' ' || CASE WHEN t.EXISTS(3) THEN 'y' ELSE 'n' END); END;", "1a\n5e\n2 n\n"},
        {"DECLARE TYPE nums IS TABLE OF NUMBER; v nums := nums(10, 20); BEGIN v.EXTEND; v(3) := 30;\n"
         "  DBMS_OUTPUT.PUT_LINE(v.COUNT || ' ' || (v(1) + v(3))); END;", "3 40\n"},
        {"DECLARE TYPE pt IS RECORD (x NUMBER, y NUMBER); p pt; BEGIN p.x := 1; p.y := 2;\n"
         "  DBMS_OUTPUT.PUT_LINE(p.x + p.y); END;", "3\n"},
        {"DECLARE n NUMBER; BEGIN EXECUTE IMMEDIATE 'SELECT COUNT(*) FROM emp WHERE sal > :1' INTO n USING 2000;\n"
         "  DBMS_OUTPUT.PUT_LINE(n); END;", "2\n"},
        {"DECLARE s VARCHAR2(3); BEGIN s := 'abcd'; EXCEPTION WHEN VALUE_ERROR THEN DBMS_OUTPUT.PUT_LINE(SQLERRM); END;",
         "ORA-06502: PL/SQL: numeric or value error: character string buffer too small\n"},
        {"BEGIN UPDATE emp SET sal = sal + 1 WHERE sal < 4000; DBMS_OUTPUT.PUT_LINE(SQL%ROWCOUNT); END;", "2\n"},
        {"DECLARE d DATE := DATE '2020-01-31'; BEGIN DBMS_OUTPUT.PUT_LINE(TO_CHAR(d + 1, 'YYYY-MM-DD')); END;", "2020-02-01\n"},
        {"DECLARE c SYS_REFCURSOR; n VARCHAR2(20); BEGIN OPEN c FOR SELECT name FROM emp WHERE id = 3;\n"
         "  FETCH c INTO n; CLOSE c; DBMS_OUTPUT.PUT_LINE(n); END;", "ADAMS\n"},
        {"BEGIN DBMS_OUTPUT.PUT_LINE(UTL_RAW.CAST_TO_RAW('AB') || ' ' || UTL_RAW.CAST_TO_VARCHAR2('4142') || ' ' ||\n"
         "  DBMS_LOB.SUBSTR('hello world', 5, 7) || DBMS_LOB.GETLENGTH('abc')); END;", "4142 AB world3\n"},
        {"DECLARE b BOOLEAN := NULL; BEGIN IF b OR TRUE THEN DBMS_OUTPUT.PUT_LINE('t'); END IF;\n"
         "  IF NOT (b AND TRUE) THEN NULL; ELSE DBMS_OUTPUT.PUT_LINE('null is not true'); END IF; END;", "t\nnull is not true\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        try {
            run(c.block);
        } catch (const OracleError& e) {
            ADD_FAILURE() << e.message();
        }
        EXPECT_EQ(output(), c.printed);
    }
}

TEST_F(PlsqlLanguageTest, StoredFunctionsProceduresAndPackages)
{
    run("CREATE OR REPLACE FUNCTION bonus(p_sal NUMBER) RETURN NUMBER IS BEGIN RETURN p_sal / 10; END;");
    EXPECT_EQ(value("SELECT bonus(sal) FROM emp WHERE id = 1"), "500");
    run("CREATE OR REPLACE PROCEDURE raise_sal(p_id IN NUMBER, p_new OUT NUMBER) IS\nBEGIN\n"
        "  UPDATE emp SET sal = sal * 2 WHERE id = p_id;\n  SELECT sal INTO p_new FROM emp WHERE id = p_id;\nEND;");
    std::vector<BindVariable> binds = {bind("X", Value(), otInteger)};
    run("BEGIN raise_sal(3, :x); END;", binds);
    EXPECT_EQ(lastBinds[0].value.asText(), "2200");
    run("CREATE OR REPLACE PACKAGE counter IS n NUMBER := 0; PROCEDURE bump(by NUMBER DEFAULT 1); FUNCTION get RETURN NUMBER; END;");
    run("CREATE OR REPLACE PACKAGE BODY counter IS\n  calls NUMBER := 0;\n"
        "  PROCEDURE bump(by NUMBER DEFAULT 1) IS BEGIN n := n + by; calls := calls + 1; END;\n"
        "  FUNCTION get RETURN NUMBER IS BEGIN RETURN n * 100 + calls; END;\nBEGIN n := 10; END counter;");
    run("BEGIN counter.bump; counter.bump(by => 5); END;");
    run("BEGIN counter.bump; DBMS_OUTPUT.PUT_LINE(counter.get || ' ' || counter.n); END;");
    EXPECT_EQ(output(), "1703 17\n");
}

TEST_F(PlsqlLanguageTest, FunctionsCalledFromSqlTakeAnchoredParameterTypes)
{
    run("CREATE OR REPLACE FUNCTION doubled(p emp.sal%TYPE) RETURN NUMBER IS BEGIN RETURN p * 2; END;");
    EXPECT_EQ(value("SELECT doubled(sal) FROM emp WHERE id = 2"), "6000");
}

TEST_F(PlsqlLanguageTest, ErrorsCarryTheStack)
{
    run("CREATE OR REPLACE PROCEDURE inner_p IS\n  n NUMBER;\nBEGIN\n  SELECT id INTO n FROM emp WHERE id = 99;\nEND;");
    run("CREATE OR REPLACE PROCEDURE outer_p IS\nBEGIN\n  inner_p;\nEND;");
    OracleError e = error("BEGIN\n  outer_p;\nEND;");
    EXPECT_EQ(e.code(), 1403);
    EXPECT_EQ(e.message(), "ORA-01403: no data found\nORA-06512: at \"SCOTT.INNER_P\", line 4\n"
                           "ORA-06512: at \"SCOTT.OUTER_P\", line 3\nORA-06512: at line 2");
    OracleError undeclared = error("BEGIN\n  NULL;\n  nosuch := 1;\nEND;");
    EXPECT_EQ(undeclared.code(), 6550);
    EXPECT_EQ(undeclared.message().rfind("ORA-06550: line 3, column 3:\nPLS-00201: identifier 'NOSUCH' must be declared", 0), 0u)
        << undeclared.message();
    OracleError user = error("DECLARE oops EXCEPTION; BEGIN RAISE oops; END;");
    EXPECT_EQ(user.code(), 6510);
    // a declaration's error is placed at its line, in the unit and in the block
    run("CREATE OR REPLACE PROCEDURE short_p IS\n  s VARCHAR2(2) := 'long';\nBEGIN\n  NULL;\nEND;");
    EXPECT_EQ(error("BEGIN\n  short_p;\nEND;").message(),
              "ORA-06502: PL/SQL: numeric or value error: character string buffer too small\n"
              "ORA-06512: at \"SCOTT.SHORT_P\", line 2\nORA-06512: at line 2");
    EXPECT_EQ(error("DECLARE\n  n NUMBER;\n  s VARCHAR2(2) := 'long';\nBEGIN\n  NULL;\nEND;").message(),
              "ORA-06502: PL/SQL: numeric or value error: character string buffer too small\nORA-06512: at line 3");
}

TEST_F(PlsqlLanguageTest, RunawayProgramsEndWithAnError)
{
    run("CREATE OR REPLACE FUNCTION forever(n NUMBER) RETURN NUMBER IS BEGIN RETURN forever(n + 1); END;");
    EXPECT_EQ(error("DECLARE x NUMBER; BEGIN x := forever(1); END;").code(), 4030);
    std::string deep;
    for (int k = 0; k < 20000; ++k) deep += "BEGIN ";
    deep += "NULL;";
    for (int k = 0; k < 20000; ++k) deep += " END;";
    OracleError e = error(deep);
    EXPECT_EQ(e.code(), 6550);
    EXPECT_NE(e.message().find("PLS-00123"), std::string::npos);
    std::string ifs = "BEGIN ";
    for (int k = 0; k < 20000; ++k) ifs += "IF 1 = 1 THEN ";
    EXPECT_NE(error(ifs).message().find("PLS-00123"), std::string::npos);
    std::string nots = "DECLARE b BOOLEAN; BEGIN b := ";
    for (int k = 0; k < 20000; ++k) nots += "NOT - ";
    EXPECT_NE(error(nots + "1; END;").message().find("PLS-00123"), std::string::npos);
    std::string chain = "DECLARE s VARCHAR2(4000); BEGIN s := 'a'";
    for (int k = 0; k < 400; ++k) chain += " || 'b'";
    run(chain + "; END;");  // long, but within the limit
    for (int k = 0; k < 20000; ++k) chain += " || 'b'";
    EXPECT_NE(error(chain + "; END;").message().find("PLS-00123"), std::string::npos);
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test

namespace tvx::oracle::sandbox::test {
namespace {

TEST_F(PlsqlLanguageTest, TriggersFireForRowsAndStatements)
{
    run("CREATE TABLE audit_log (what VARCHAR2(60))");
    run("CREATE OR REPLACE TRIGGER emp_names BEFORE INSERT OR UPDATE ON emp FOR EACH ROW\n"
        "WHEN (new.name IS NOT NULL)\nBEGIN\n  :new.name := UPPER(:new.name);\n"
        "  IF UPDATING THEN INSERT INTO audit_log VALUES ('upd ' || :old.name || '>' || :new.name); END IF;\nEND;");
    run("CREATE OR REPLACE TRIGGER emp_stmt AFTER DELETE ON emp\nBEGIN\n  INSERT INTO audit_log VALUES ('deleted');\nEND;");
    run("INSERT INTO emp (id, name) VALUES (4, 'ford')");
    EXPECT_EQ(value("SELECT name FROM emp WHERE id = 4"), "FORD");
    run("UPDATE emp SET name = 'blake' WHERE id = 4");
    EXPECT_EQ(value("SELECT name FROM emp WHERE id = 4"), "BLAKE");
    run("DELETE FROM emp WHERE id > 2");
    EXPECT_EQ(rows("SELECT what FROM audit_log ORDER BY what"), (Rows{{"deleted"}, {"upd FORD>BLAKE"}}));
    run("CREATE OR REPLACE TRIGGER emp_guard BEFORE DELETE ON emp FOR EACH ROW\nBEGIN\n"
        "  IF :old.sal > 4000 THEN RAISE_APPLICATION_ERROR(-20001, 'too rich to fire'); END IF;\nEND;");
    OracleError e = error("DELETE FROM emp");
    EXPECT_EQ(e.code(), 20001);
    EXPECT_NE(e.message().find("ORA-04088: error during execution of trigger 'SCOTT.EMP_GUARD'"), std::string::npos) << e.message();
    EXPECT_EQ(value("SELECT COUNT(*) FROM emp"), "2");
    run("CREATE OR REPLACE TRIGGER emp_mutating AFTER UPDATE ON emp FOR EACH ROW\nDECLARE n NUMBER;\n"
        "BEGIN\n  SELECT COUNT(*) INTO n FROM emp;\nEND;");
    EXPECT_EQ(error("UPDATE emp SET sal = 1").code(), 4091);
    run("DROP TRIGGER emp_mutating");
    run("UPDATE emp SET sal = 1 WHERE id = 2");
    EXPECT_EQ(value("SELECT sal FROM emp WHERE id = 2"), "1");
}

TEST_F(PlsqlLanguageTest, InsteadOfTriggersWriteThroughViews)
{
    run("CREATE VIEW rich AS SELECT id, name FROM emp WHERE sal > 2000");
    run("CREATE OR REPLACE TRIGGER rich_ins INSTEAD OF INSERT ON rich FOR EACH ROW\nBEGIN\n"
        "  INSERT INTO emp (id, name, sal) VALUES (:new.id, :new.name, 9999);\nEND;");
    run("INSERT INTO rich VALUES (7, 'NEW')");
    EXPECT_EQ(value("SELECT sal FROM emp WHERE id = 7"), "9999");
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test

namespace tvx::oracle::sandbox::test {
namespace {

TEST_F(PlsqlLanguageTest, DisabledTriggersAndAFixedClock)
{
    run("CREATE OR REPLACE PROCEDURE office_hours IS\nBEGIN\n"
        "  IF TO_CHAR(SYSDATE, 'HH24:MI') NOT BETWEEN '08:00' AND '18:00' OR TO_CHAR(SYSDATE, 'DY') IN ('SAT', 'SUN') THEN\n"
        "    RAISE_APPLICATION_ERROR(-20205, 'You may only make changes during normal office hours');\n  END IF;\nEND;");
    run("CREATE OR REPLACE TRIGGER emp_secure BEFORE INSERT OR UPDATE OR DELETE ON emp\nBEGIN\n  office_hours;\nEND;");
    run("ALTER SESSION SET fixed_date = '2026-12-12 10:00:00'");  // a Saturday
    OracleError e = error("UPDATE emp SET sal = sal + 1");
    EXPECT_EQ(e.code(), 20205);
    EXPECT_EQ(e.message(), "ORA-20205: You may only make changes during normal office hours\n"
                           "ORA-06512: at \"SCOTT.OFFICE_HOURS\", line 4\nORA-06512: at \"SCOTT.EMP_SECURE\", line 2\n"
                           "ORA-04088: error during execution of trigger 'SCOTT.EMP_SECURE'");
    run("ALTER SESSION SET fixed_date = '2026-12-14 10:00:00'");  // a Monday
    EXPECT_EQ(run("UPDATE emp SET sal = sal + 1").result.rowsProcessed, 3);
    run("ALTER SESSION SET fixed_date = '2026-12-12 10:00:00'");
    run("ALTER TRIGGER emp_secure DISABLE");
    EXPECT_EQ(run("DELETE FROM emp WHERE id = 3").result.rowsProcessed, 1);
    run("ALTER TRIGGER emp_secure ENABLE");
    EXPECT_EQ(error("DELETE FROM emp").code(), 20205);
    EXPECT_EQ(error("ALTER TRIGGER nosuch ENABLE").code(), 4080);
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test

namespace tvx::oracle::sandbox::test {
namespace {

TEST_F(PlsqlLanguageTest, BreakStopsAnEndlessLoopEvenUnderWhenOthers)
{
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        connection->breakExecution();
    });
    OracleError e = error("BEGIN LOOP BEGIN NULL; EXCEPTION WHEN OTHERS THEN NULL; END; END LOOP; END;");
    stopper.join();
    EXPECT_EQ(e.code(), kOraCancelled);
}

TEST_F(PlsqlLanguageTest, CreateReportsUndeclaredNames)
{
    Outcome o = run("CREATE OR REPLACE PROCEDURE caller IS\nBEGIN\n  DBMS_OUTPUT.PUT_LINE('x');\n  missing_one(1);\nEND;");
    EXPECT_EQ(o.result.warningFlags, kWarningCompilationErrors);
    EXPECT_EQ(rows("SELECT line, position, text FROM user_errors WHERE name = 'CALLER' ORDER BY sequence"),
              (Rows{{"4", "3", "PLS-00201: identifier 'MISSING_ONE' must be declared"}, {"4", "3", "PL/SQL: Statement ignored"}}));
    EXPECT_EQ(value("SELECT status FROM user_objects WHERE object_name = 'CALLER'"), "INVALID");
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
