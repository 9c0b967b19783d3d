// What CREATE (and an anonymous block before it runs) finds wrong in a unit's names: undeclared
// identifiers, unknown package members, missing tables and columns in embedded SQL, assignments
// to constants, GOTOs without a reachable label; each at Oracle's line and column.
#include "plsql_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class PlsqlCompileTest : public PlsqlTest {
protected:
    void SetUp() override
    {
        PlsqlTest::SetUp();
        run("CREATE TABLE items (id NUMBER, name VARCHAR2(20))");
        run("CREATE OR REPLACE PACKAGE calc IS\n  base NUMBER := 10;\n  FUNCTION plus(x NUMBER) RETURN NUMBER;\nEND;");
    }
    Rows errorsOf(const std::string& name)
    {
        return rows("SELECT line, position, text FROM user_errors WHERE name = '" + name + "' ORDER BY sequence");
    }
};

TEST_F(PlsqlCompileTest, CreateReportsEachUnresolvedNameAtItsPlace)
{
    Outcome o = run("CREATE OR REPLACE PROCEDURE p1 IS\n"
                    "  v nosuch%ROWTYPE;\n"
                    "  w items.nocol%TYPE;\n"
                    "  k NUMBER; c CONSTANT NUMBER := 1;\n"
                    "BEGIN\n"
                    "  x := 1;\n"
                    "  calc.nomember(2);\n"
                    "  DBMS_OUTPUT.PUT_LIN('a');\n"
                    "  c := nosuchfn(3) + TO_NUMBER('4');\n"
                    "  SELECT COUNT(*) INTO k FROM nosuchtable;\n"
                    "  UPDATE items SET name = 'x' WHERE nocolumn = 1;\n"
                    "END;");
    EXPECT_EQ(o.result.warningFlags, kWarningCompilationErrors);
    EXPECT_EQ(errorsOf("P1"), (Rows{
                                  {"2", "3", "PL/SQL: Item ignored"},
                                  {"2", "5", "PLS-00201: identifier 'NOSUCH' must be declared"},
                                  {"3", "3", "PL/SQL: Item ignored"},
                                  {"3", "5", "PLS-00201: identifier 'ITEMS.NOCOL' must be declared"},
                                  {"6", "3", "PLS-00201: identifier 'X' must be declared"},
                                  {"6", "3", "PL/SQL: Statement ignored"},
                                  {"7", "3", "PL/SQL: Statement ignored"},
                                  {"7", "8", "PLS-00302: component 'NOMEMBER' must be declared"},
                                  {"8", "3", "PL/SQL: Statement ignored"},
                                  {"8", "15", "PLS-00302: component 'PUT_LIN' must be declared"},
                                  {"9", "3", "PLS-00363: expression 'C' cannot be used as an assignment target"},
                                  {"9", "3", "PL/SQL: Statement ignored"},
                                  {"9", "8", "PLS-00201: identifier 'NOSUCHFN' must be declared"},
                                  {"10", "3", "PL/SQL: SQL Statement ignored"},
                                  {"10", "31", "PL/SQL: ORA-00942: table or view does not exist"},
                                  {"11", "3", "PL/SQL: SQL Statement ignored"},
                                  {"11", "37", "PL/SQL: ORA-00904: \"NOCOLUMN\": invalid identifier"},
                              }));
    EXPECT_EQ(value("SELECT status FROM user_objects WHERE object_name = 'P1'"), "INVALID");
}

TEST_F(PlsqlCompileTest, EveryUnitKindIsChecked)
{
    struct Case {
        const char* unit;
        const char* name;
        Rows errors;
    };
    const Case cases[] = {
        {"CREATE OR REPLACE PACKAGE spec IS\n  v calc.nothing%TYPE;\nEND;", "SPEC",
         {{"2", "3", "PL/SQL: Item ignored"}, {"2", "10", "PLS-00302: component 'NOTHING' must be declared"}}},
        {"CREATE OR REPLACE PACKAGE BODY calc IS\n  FUNCTION plus(x NUMBER) RETURN NUMBER IS BEGIN RETURN x + bse; END;\nEND;", "CALC",
         {{"2", "50", "PL/SQL: Statement ignored"}, {"2", "61", "PLS-00201: identifier 'BSE' must be declared"}}},
        {"CREATE OR REPLACE PACKAGE BODY nospec IS\nEND;", "NOSPEC",
         {{"1", "14", "PLS-00304: cannot compile body of 'NOSPEC' without its specification"}}},
        {"CREATE OR REPLACE FUNCTION f(x nosuch) RETURN NUMBER IS BEGIN RETURN 1; END;", "F",
         {{"1", "1", "PL/SQL: Compilation unit analysis terminated"}, {"1", "14", "PLS-00201: identifier 'NOSUCH' must be declared"}}},
        {"CREATE OR REPLACE TYPE obj AS OBJECT (a NUMBER, b nosuch)", "OBJ",
         {{"1", "10", "PL/SQL: Item ignored"}, {"1", "33", "PLS-00201: identifier 'NOSUCH' must be declared"}}},
        {"CREATE OR REPLACE TRIGGER trg BEFORE INSERT ON items FOR EACH ROW\nBEGIN\n  :new.id := calc.nobase;\nEND;", "TRG",
         {{"3", "3", "PL/SQL: Statement ignored"}, {"3", "19", "PLS-00302: component 'NOBASE' must be declared"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(run(c.unit).result.warningFlags, kWarningCompilationErrors);
        EXPECT_EQ(errorsOf(c.name), c.errors);
    }
}

TEST_F(PlsqlCompileTest, ABlockWithCompileErrorsDoesNotStart)
{
    OracleError e = error("BEGIN\n  INSERT INTO items VALUES (1, 'a');\n  DBMS_OUTPUT.PUT_LINE('ran');\n  undeclared := 3;\nEND;");
    EXPECT_EQ(e.code(), 6550);
    EXPECT_EQ(e.message(), "ORA-06550: line 4, column 3:\nPLS-00201: identifier 'UNDECLARED' must be declared\n"
                           "ORA-06550: line 4, column 3:\nPL/SQL: Statement ignored");
    EXPECT_EQ(e.offset(), 76);
    EXPECT_EQ(output(), "");
    EXPECT_EQ(value("SELECT COUNT(*) FROM items"), "0");
    e = error("BEGIN\n  INSERT INTO items (id, nosuch) VALUES (1, 2);\nEND;");
    EXPECT_EQ(e.message(), "ORA-06550: line 2, column 3:\nPL/SQL: SQL Statement ignored\n"
                           "ORA-06550: line 2, column 26:\nPL/SQL: ORA-00904: \"NOSUCH\": invalid identifier");
}

TEST_F(PlsqlCompileTest, GotoJumpsWithinAndOutOfSequences)
{
    expectPrinted({
        {"DECLARE i NUMBER := 0; BEGIN\n  <<again>> i := i + 1;\n  IF i < 3 THEN GOTO again; END IF;\n"
         "  DBMS_OUTPUT.PUT_LINE('i=' || i);\n  GOTO done;\n  DBMS_OUTPUT.PUT_LINE('skipped');\n  <<done>> NULL;\nEND;",
         "i=3\n"},
        {"BEGIN\n  FOR i IN 1 .. 10 LOOP IF i = 2 THEN GOTO out; END IF; DBMS_OUTPUT.PUT_LINE(i); END LOOP;\n"
         "  <<out>> DBMS_OUTPUT.PUT_LINE('out');\nEND;",
         "1\nout\n"},
        {"DECLARE tries NUMBER := 0; BEGIN\n  <<retry>> tries := tries + 1;\n"
         "  BEGIN IF tries < 2 THEN RAISE NO_DATA_FOUND; END IF; EXCEPTION WHEN NO_DATA_FOUND THEN GOTO retry; END;\n"
         "  DBMS_OUTPUT.PUT_LINE(tries);\nEND;",
         "2\n"},
        {"BEGIN\n  GOTO inside;\n  IF 1 = 1 THEN <<inside>> NULL; END IF;\nEND;",
         "ORA-06550: line 2, column 8:\nPLS-00375: illegal GOTO statement; this GOTO cannot transfer control to label 'INSIDE'"},
        {"BEGIN\n  GOTO nowhere;\nEND;", "ORA-06550: line 2, column 8:\nPLS-00201: identifier 'NOWHERE' must be declared"},
    });
}

TEST_F(PlsqlCompileTest, PackageInitialisationHandlesItsExceptions)
{
    run("CREATE OR REPLACE PACKAGE st IS\n  n NUMBER;\nEND;");
    run("CREATE OR REPLACE PACKAGE BODY st IS\nBEGIN\n  n := 1 / 0;\nEXCEPTION\n  WHEN ZERO_DIVIDE THEN n := -1;\nEND;");
    expectPrinted({{"BEGIN DBMS_OUTPUT.PUT_LINE(st.n); END;", "-1\n"}});
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
