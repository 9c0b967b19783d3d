// Stored functions reached from SQL and from other schemas, overloads chosen by argument kinds,
// and DML ... RETURNING INTO.
#include "plsql_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class PlsqlCallsTest : public PlsqlTest {
protected:
    void SetUp() override
    {
        PlsqlTest::SetUp();
        run("CREATE TABLE items (id NUMBER, name VARCHAR2(20), made DATE)");
        run("INSERT INTO items VALUES (1, 'bolt', DATE '2020-01-02')");
        run("INSERT INTO items VALUES (2, 'nut', NULL)");
        run("CREATE OR REPLACE PACKAGE calc IS\n  base NUMBER := 10;\n  FUNCTION plus(x NUMBER) RETURN NUMBER;\n"
            "  FUNCTION show(x NUMBER) RETURN VARCHAR2;\n  FUNCTION show(x VARCHAR2) RETURN VARCHAR2;\n"
            "  FUNCTION show(x DATE) RETURN VARCHAR2;\n  PROCEDURE put(x calc.base%TYPE);\nEND;");
        run("CREATE OR REPLACE PACKAGE BODY calc IS\n"
            "  FUNCTION plus(x NUMBER) RETURN NUMBER IS BEGIN RETURN x + base; END;\n"
            "  FUNCTION show(x NUMBER) RETURN VARCHAR2 IS BEGIN RETURN 'number ' || x; END;\n"
            "  FUNCTION show(x VARCHAR2) RETURN VARCHAR2 IS BEGIN RETURN 'text ' || x; END;\n"
            "  FUNCTION show(x DATE) RETURN VARCHAR2 IS BEGIN RETURN 'date ' || TO_CHAR(x, 'YYYY'); END;\n"
            "  PROCEDURE put(x calc.base%TYPE) IS BEGIN DBMS_OUTPUT.PUT_LINE(x); END;\nEND;");
    }
};

TEST_F(PlsqlCallsTest, PackageFunctionsRunInSql)
{
    struct Case {
        const char* sql;
        Rows expected;
    };
    const Case cases[] = {
        {"SELECT calc.plus(5) FROM dual", {{"15"}}},
        {"SELECT id FROM items WHERE calc.plus(id) = 12", {{"2"}}},
        {"SELECT scott.calc.plus(1), SCOTT.CALC.PLUS(2) FROM dual", {{"11", "12"}}},
        {"SELECT calc.show(id), calc.show(name), calc.show(made) FROM items WHERE id = 1", {{"number 1", "text bolt", "date 2020"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(rows(c.sql), c.expected);
    }
    run("UPDATE items SET name = calc.show(id) WHERE calc.plus(id) = 11");
    run("INSERT INTO items (id, name) VALUES (calc.plus(3), 'washer')");
    EXPECT_EQ(rows("SELECT id, name FROM items ORDER BY id"), (Rows{{"1", "number 1"}, {"2", "nut"}, {"13", "washer"}}));
}

TEST_F(PlsqlCallsTest, UnknownFunctionsAreInvalidIdentifiers)
{
    struct Case {
        const char* sql;
        const char* message;
    };
    const Case cases[] = {
        {"SELECT nosuch(1) FROM dual", "ORA-00904: \"NOSUCH\": invalid identifier"},
        {"SELECT calc.nosuch(1) FROM dual", "ORA-00904: \"CALC\".\"NOSUCH\": invalid identifier"},
        {"SELECT nobody.calc.plus(1) FROM dual", "ORA-00904: \"NOBODY\".\"CALC\".\"PLUS\": invalid identifier"},
        {"SELECT calc.plus(1, 2) FROM dual", "ORA-06553: PLS-306: wrong number or types of arguments in call to 'PLUS'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(error(c.sql).message().substr(0, std::string(c.message).size()), c.message);
    }
}

TEST_F(PlsqlCallsTest, AnchoredParameterOnAPackageVariable)
{
    run("CREATE OR REPLACE FUNCTION twice(y calc.base%TYPE) RETURN NUMBER IS BEGIN RETURN y * 2; END;");
    EXPECT_EQ(value("SELECT twice(21) FROM dual"), "42");
    expectPrinted({{"BEGIN calc.put(7); END;", "7\n"}});
}

TEST_F(PlsqlCallsTest, OverloadsAreChosenByArgumentKinds)
{
    expectPrinted({
        {"DECLARE d DATE := DATE '2021-03-04'; n NUMBER := 5; s VARCHAR2(5) := 'x';\n"
         "BEGIN DBMS_OUTPUT.PUT_LINE(calc.show(n) || ', ' || calc.show(s) || ', ' || calc.show(d)); END;",
         "number 5, text x, date 2021\n"},
        {"BEGIN DBMS_OUTPUT.PUT_LINE(calc.show(1) || ', ' || calc.show('a') || ', ' || calc.show(DATE '2018-01-01' + 1) || ', ' ||\n"
         "  calc.show(TO_DATE('2019', 'YYYY')) || ', ' || calc.show(3 * 2) || ', ' || calc.show('a' || 1)); END;",
         "number 1, text a, date 2018, date 2019, number 6, text a1\n"},
    });
}

TEST_F(PlsqlCallsTest, OtherSchemasNeedExecute)
{
    run("CREATE USER bob IDENTIFIED BY b");
    auto bob = driver->logOn(request("bob", "b")).connection;
    bob->enableDbmsOutput(100000);
    const char* denied[][2] = {
        {"SELECT scott.calc.plus(1) FROM dual", "ORA-00904: \"SCOTT\".\"CALC\".\"PLUS\": invalid identifier"},
        {"BEGIN DBMS_OUTPUT.PUT_LINE(scott.calc.plus(1)); END;", "ORA-06550: line 1, column 7:\nPLS-00201: identifier 'SCOTT.CALC' must be declared"},
        {"BEGIN DBMS_OUTPUT.PUT_LINE(scott.twice(1)); END;", "ORA-06550: line 1, column 7:\nPLS-00201: identifier 'SCOTT.TWICE' must be declared"},
        {"SELECT scott.twice(1) FROM dual", "ORA-00904: \"SCOTT\".\"TWICE\": invalid identifier"},
    };
    run("CREATE OR REPLACE FUNCTION twice(y NUMBER) RETURN NUMBER IS BEGIN RETURN y * 2; END;");
    for (const auto& d : denied) {
        SCOPED_TRACE(d[0]);
        EXPECT_EQ(error(d[0], {}, bob.get()).message().substr(0, std::string(d[1]).size()), d[1]);
    }
    run("GRANT EXECUTE ON calc TO bob");
    run("GRANT EXECUTE ON twice TO bob");
    run("COMMIT", {}, bob.get());  // the failed blocks left bob's transaction open: a snapshot before the grants
    EXPECT_EQ(run("SELECT scott.calc.plus(1), scott.twice(4) FROM dual", {}, bob.get()).rows, (Rows{{"11", "8"}}));
    run("BEGIN DBMS_OUTPUT.PUT_LINE(scott.calc.plus(2) || ' ' || scott.twice(5)); END;", {}, bob.get());
    std::string line;
    ASSERT_TRUE(bob->getDbmsOutputLine(line));
    EXPECT_EQ(line, "12 10");
    run("REVOKE EXECUTE ON twice FROM bob");
    run("COMMIT", {}, bob.get());
    EXPECT_EQ(error("SELECT scott.twice(1) FROM dual", {}, bob.get()).code(), 904);
}

TEST_F(PlsqlCallsTest, DmlReturningInto)
{
    expectPrinted({
        {"DECLARE n NUMBER; s VARCHAR2(20); d DATE;\n"
         "BEGIN INSERT INTO items VALUES (3, 'gear', DATE '2021-05-06') RETURNING id, name, made INTO n, s, d;\n"
         "  DBMS_OUTPUT.PUT_LINE(n || s || TO_CHAR(d, 'YYYY-MM-DD') || ' ' || SQL%ROWCOUNT); END;",
         "3gear2021-05-06 1\n"},
        {"DECLARE s VARCHAR2(20); BEGIN UPDATE items SET name = UPPER(name) WHERE id = 1 RETURNING name INTO s;\n"
         "  DBMS_OUTPUT.PUT_LINE(s); END;", "BOLT\n"},
        {"DECLARE TYPE nums IS TABLE OF NUMBER; ids nums; TYPE texts IS TABLE OF VARCHAR2(20) INDEX BY PLS_INTEGER; t texts;\n"
         "BEGIN UPDATE items SET name = name || '!' RETURNING id, name BULK COLLECT INTO ids, t;\n"
         "  DBMS_OUTPUT.PUT_LINE(ids.COUNT || ' ' || t(1) || t(ids.LAST)); END;", "3 BOLT!gear!\n"},
        {"DECLARE n NUMBER := 5; BEGIN DELETE FROM items WHERE id = 99 RETURNING id INTO n;\n"
         "  DBMS_OUTPUT.PUT_LINE(NVL(TO_CHAR(n), 'null') || ' ' || SQL%ROWCOUNT); END;", "null 0\n"},
        {"DECLARE s VARCHAR2(20); BEGIN DELETE FROM items WHERE id = 2 RETURNING name INTO s; DBMS_OUTPUT.PUT_LINE(s); END;",
         "nut!\n"},
        {"DECLARE n NUMBER; BEGIN UPDATE items SET name = 'x' RETURNING id INTO n; END;",
         "ORA-01422: exact fetch returns more than requested number of rows"},
    });
    EXPECT_EQ(rows("SELECT id, name FROM items ORDER BY id"), (Rows{{"1", "BOLT!"}, {"3", "gear!"}}));
}

TEST_F(PlsqlCallsTest, BulkCollectAndForall)
{
    expectPrinted({
        {"DECLARE TYPE nums IS TABLE OF NUMBER; ids nums;\n"
         "BEGIN SELECT id BULK COLLECT INTO ids FROM items ORDER BY id DESC;\n"
         "  FORALL i IN 1..ids.COUNT UPDATE items SET name = name || i WHERE id = ids(i);\n"
         "  DBMS_OUTPUT.PUT_LINE(ids.COUNT || ' ' || SQL%ROWCOUNT); END;", "2 2\n"},
    });
    EXPECT_EQ(rows("SELECT name FROM items ORDER BY id"), (Rows{{"bolt2"}, {"nut1"}}));
}

TEST_F(PlsqlCallsTest, SynonymsStandForFunctionsAndPackages)
{
    run("CREATE OR REPLACE FUNCTION twice(n NUMBER) RETURN NUMBER IS BEGIN RETURN n * 2; END;");
    run("CREATE SYNONYM dbl FOR twice");
    run("CREATE SYNONYM c FOR calc");
    EXPECT_EQ(rows("SELECT dbl(21), c.plus(1) FROM dual"), (Rows{{"42", "11"}}));
    expectPrinted({{"BEGIN DBMS_OUTPUT.PUT_LINE(dbl(4) || ' ' || c.show(5)); END;", "8 number 5\n"}});
    // the user's own function of that name comes before a synonym
    run("CREATE OR REPLACE FUNCTION dbl(n NUMBER) RETURN NUMBER IS BEGIN RETURN -n; END;");
    EXPECT_EQ(value("SELECT dbl(3) FROM dual"), "-3");
    run("DROP FUNCTION dbl");
    run("DROP SYNONYM dbl");
    EXPECT_EQ(error("SELECT dbl(1) FROM dual").code(), 904);
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
