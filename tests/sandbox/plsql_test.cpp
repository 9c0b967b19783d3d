// Anonymous blocks, DBMS_OUTPUT, stored procedures and their compilation errors.
#include "sandbox_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class PlsqlTest : public SandboxTest {
protected:
    std::vector<std::string> output()
    {
        std::vector<std::string> lines;
        std::string line;
        while (connection->getDbmsOutputLine(line)) lines.push_back(line);
        return lines;
    }
};

TEST_F(PlsqlTest, BlockAssignsBindVariables)
{
    std::vector<BindVariable> binds = {bind("N", Value(), otInteger), bind("S", Value(), otString)};
    Outcome o = run("BEGIN\n  :n := 1 + 2;\n  :s := 'a' || NULL || 'b';\nEND;", binds);
    EXPECT_EQ(o.result.functionCode, 34);
    EXPECT_EQ(lastBinds[0].value.asText(), "3");
    EXPECT_EQ(lastBinds[1].value.asText(), "ab");
}

TEST_F(PlsqlTest, DbmsOutputControlFlowAndVariables)
{
    connection->enableDbmsOutput(1000);
    run("DECLARE\n"
        "  total NUMBER := 0;\n"
        "  label VARCHAR2(20);\n"
        "BEGIN\n"
        "  FOR i IN 1..4 LOOP\n"
        "    total := total + i;\n"
        "  END LOOP;\n"
        "  IF total > 100 THEN label := 'big';\n"
        "  ELSIF total = 10 THEN label := 'ten';\n"
        "  ELSE label := 'other';\n"
        "  END IF;\n"
        "  DBMS_OUTPUT.PUT_LINE('total=' || total || ' ' || label);\n"
        "  NULL;\n"
        "END;");
    EXPECT_EQ(output(), std::vector<std::string>{"total=10 ten"});
}

TEST_F(PlsqlTest, OutputNeedsEnable)
{
    run("BEGIN DBMS_OUTPUT.PUT_LINE('lost'); END;");
    EXPECT_TRUE(output().empty());
    run("BEGIN DBMS_OUTPUT.ENABLE(2000); DBMS_OUTPUT.PUT_LINE('kept'); END;");
    EXPECT_EQ(output(), std::vector<std::string>{"kept"});
}

TEST_F(PlsqlTest, SqlInsideBlocks)
{
    run("CREATE TABLE t (id NUMBER, name VARCHAR2(10))");
    std::vector<BindVariable> binds = {bind("CNT", Value(), otInteger)};
    run("DECLARE n NUMBER; BEGIN\n"
        "  FOR i IN 1..3 LOOP INSERT INTO t VALUES (i, 'row' || i); END LOOP;\n"
        "  SELECT COUNT(*) INTO n FROM t WHERE id > 1;\n"
        "  :cnt := n;\n"
        "  UPDATE t SET name = 'x' WHERE id = n;\n"
        "END;",
        binds);
    EXPECT_EQ(lastBinds[0].value.asText(), "2");
    EXPECT_EQ(value("SELECT name FROM t WHERE id = 2"), "x");
    OracleError e = error("DECLARE n NUMBER; BEGIN SELECT id INTO n FROM t WHERE id = 99; END;");
    EXPECT_EQ(e.code(), 1403);
    run("BEGIN SELECT id INTO :cnt FROM t WHERE id = 99; EXCEPTION WHEN NO_DATA_FOUND THEN :cnt := -1; END;", binds);
    EXPECT_EQ(lastBinds[0].value.asText(), "-1");
}

TEST_F(PlsqlTest, SqlCursorAttributes)
{
    run("CREATE TABLE t (id NUMBER)");
    connection->enableDbmsOutput(1000);
    run("BEGIN\n"
        "  DBMS_OUTPUT.PUT_LINE('before: ' || NVL(TO_CHAR(SQL%ROWCOUNT), 'null'));\n"
        "  INSERT INTO t SELECT 1 FROM dual UNION ALL SELECT 2 FROM dual;\n"
        "  DBMS_OUTPUT.PUT_LINE('inserted: ' || SQL%ROWCOUNT);\n"
        "  UPDATE t SET id = id WHERE id > 5;\n"
        "  IF SQL%NOTFOUND THEN DBMS_OUTPUT.PUT_LINE('none updated'); END IF;\n"
        "  DELETE FROM t WHERE id = 1;\n"
        "  IF SQL%FOUND THEN DBMS_OUTPUT.PUT_LINE('deleted: ' || sql%rowcount); END IF;\n"
        "END;");
    EXPECT_EQ(output(), (std::vector<std::string>{"before: null", "inserted: 2", "none updated", "deleted: 1"}));
}

TEST_F(PlsqlTest, ErrorsWhileRunningPointAtTheirStatement)
{
    run("CREATE TABLE t (id NUMBER PRIMARY KEY)");
    run("INSERT INTO t VALUES (1)");
    run("CREATE OR REPLACE PROCEDURE q IS\nBEGIN\n  INSERT INTO t VALUES (1);\nEND;");
    const char* blocks[] = {"BEGIN q; END;", "BEGIN\n  NULL;\n  INSERT INTO t (id) VALUES (1);\nEND;"};
    for (const char* block : blocks) {
        SCOPED_TRACE(block);
        OracleError e = error(block);
        EXPECT_EQ(e.code(), 1);
        EXPECT_EQ(e.offset(), static_cast<int>(std::string(block).find(block[6] == 'q' ? "q;" : "INSERT")));
    }
}

TEST_F(PlsqlTest, FailedBlockUndoesItsChanges)
{
    run("CREATE TABLE t (id NUMBER PRIMARY KEY)");
    run("INSERT INTO t VALUES (1)");
    EXPECT_EQ(error("BEGIN INSERT INTO t VALUES (2); INSERT INTO t VALUES (1); END;").code(), 1);
    EXPECT_EQ(value("SELECT COUNT(*) FROM t"), "1");
}

TEST_F(PlsqlTest, ClientInfoAndApplicationErrors)
{
    run("BEGIN DBMS_APPLICATION_INFO.SET_CLIENT_INFO(client_info => 'x'); END;");
    run("BEGIN DBMS_APPLICATION_INFO.SET_CLIENT_INFO('Tarvex'); END;");
    EXPECT_EQ(value("SELECT USERENV('CLIENT_INFO') FROM dual"), "Tarvex");
    OracleError e = error("BEGIN RAISE_APPLICATION_ERROR(-20001, 'custom failure'); END;");
    EXPECT_EQ(e.code(), 20001);
    EXPECT_EQ(e.message(), "ORA-20001: custom failure\nORA-06512: at line 1");
}

TEST_F(PlsqlTest, StoredProcedures)
{
    connection->enableDbmsOutput(1000);
    Outcome o = run("CREATE OR REPLACE PROCEDURE greet(who IN VARCHAR2, times NUMBER) IS\n"
                    "BEGIN\n"
                    "  FOR i IN 1..times LOOP\n"
                    "    DBMS_OUTPUT.PUT_LINE('Hello, ' || who);\n"
                    "  END LOOP;\n"
                    "END greet;");
    EXPECT_EQ(o.result.functionCode, 24);
    EXPECT_EQ(o.result.warningFlags, 0);
    run("BEGIN greet('World', 2); END;");
    EXPECT_EQ(output(), (std::vector<std::string>{"Hello, World", "Hello, World"}));
    run("BEGIN scott.greet('X', 1); END;");
    EXPECT_EQ(output(), std::vector<std::string>{"Hello, X"});
    EXPECT_EQ(value("SELECT text FROM dba_source WHERE name = 'GREET' AND line = 1"),
              "PROCEDURE greet(who IN VARCHAR2, times NUMBER) IS\n");
    EXPECT_EQ(value("SELECT type FROM user_source WHERE name = 'GREET' AND line = 6"), "PROCEDURE");
    EXPECT_EQ(run("DROP PROCEDURE greet").result.functionCode, 68);
    EXPECT_EQ(error("BEGIN greet('x', 1); END;").code(), 6550);
}

TEST_F(PlsqlTest, CompilationErrorsGoToAllErrors)
{
    Outcome o = run("CREATE OR REPLACE PROCEDURE broken IS\nBEGIN\n  x := ;\nEND;");
    EXPECT_EQ(o.result.functionCode, 24);
    EXPECT_EQ(o.result.warningFlags, kWarningCompilationErrors);
    Rows errs = rows("SELECT line,position,text FROM all_errors WHERE owner\r\n       LIKE NVL(:1,'%') AND name LIKE :2",
                     {bind("1", Value::null()), bind("2", Value::text("BROKEN"))});
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(errs[0][0], "3");
    EXPECT_EQ(errs[0][1], "8");
    EXPECT_EQ(errs[0][2].rfind("PLS-00103: Encountered the symbol \";\"", 0), 0u) << errs[0][2];
    run("CREATE OR REPLACE PROCEDURE broken IS\nBEGIN\n  NULL;\nEND;");
    EXPECT_EQ(value("SELECT COUNT(*) FROM user_errors WHERE name = 'BROKEN'"), "0");
}

TEST_F(PlsqlTest, UnitFunctionCodes)
{
    struct Case {
        const char* sql;
        int code;
    };
    const Case cases[] = {
        {"CREATE FUNCTION f RETURN NUMBER IS BEGIN RETURN 1; END;", 91},
        {"CREATE PACKAGE pkg IS PROCEDURE p; END pkg;", 94},
        {"CREATE PACKAGE BODY pkg IS PROCEDURE p IS BEGIN NULL; END; END pkg;", 97},
        {"CREATE TRIGGER trg BEFORE INSERT ON dual FOR EACH ROW BEGIN NULL; END;", 59},
        {"CREATE TYPE pt AS OBJECT (x NUMBER);", 77},
        {"DROP PACKAGE pkg", 96},
        {"DROP FUNCTION f", 93},
        {"DROP TRIGGER trg", 61},
        {"DROP TYPE pt", 78},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(run(c.sql).result.functionCode, c.code);
    }
}

TEST_F(PlsqlTest, UnsupportedConstructsAreNamed)
{
    struct Case {
        const char* block;
        const char* named;
    };
    const Case cases[] = {
        {"BEGIN IF (SELECT 1 FROM dual) = 1 THEN NULL; END IF; END;", "a subquery"},
        {"DECLARE v NUMBER; BEGIN DELETE FROM dual RETURN 1 INTO v; END;", "RETURN INTO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        OracleError e = error(c.block);
        EXPECT_EQ(e.code(), 6550);
        EXPECT_NE(e.message().find(c.named), std::string::npos) << e.message();
    }
    Outcome o = run("CREATE OR REPLACE PROCEDURE dyn IS x NUMBER; BEGIN x := (SELECT 1 FROM dual); END;");
    EXPECT_EQ(o.result.warningFlags, kWarningCompilationErrors);
    EXPECT_NE(value("SELECT text FROM all_errors WHERE name = 'DYN'").find("PLS-00999"), std::string::npos);
}

TEST_F(PlsqlTest, SyntaxErrorInBlockIsReported)
{
    OracleError e = error("BEGIN\n  IF 1 = 1 THEN NULL;\nEND;");
    EXPECT_EQ(e.code(), 6550);
    EXPECT_NE(e.message().find("PLS-00103"), std::string::npos);
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
