// Object types and nested tables in SQL: object columns hold whole instances, attributes and
// methods are reached through a table alias, MAP methods order instances, the multiset
// operators work on nested tables in queries as they do in PL/SQL, and COLLECT builds them.
#include "plsql_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class SqlObjectsTest : public PlsqlTest {
protected:
    void SetUp() override
    {
        PlsqlTest::SetUp();
        run("CREATE TYPE pt AS OBJECT (x NUMBER, y NUMBER, label VARCHAR2(10),\n"
            "  MEMBER FUNCTION dist RETURN NUMBER, MEMBER FUNCTION moved(d NUMBER) RETURN pt,\n"
            "  STATIC FUNCTION origin RETURN pt, MAP MEMBER FUNCTION mag RETURN NUMBER)");
        run("CREATE TYPE BODY pt AS\n"
            "  MEMBER FUNCTION dist RETURN NUMBER IS BEGIN RETURN SQRT(mag()); END;\n"
            "  MEMBER FUNCTION moved(d NUMBER) RETURN pt IS BEGIN RETURN pt(x + d, y + d, label); END;\n"
            "  STATIC FUNCTION origin RETURN pt IS BEGIN RETURN pt(0, 0, 'o'); END;\n"
            "  MAP MEMBER FUNCTION mag RETURN NUMBER IS BEGIN RETURN x * x + y * y; END;\n"
            "END;");
        run("CREATE TABLE shapes (id NUMBER, p pt)");
        run("INSERT INTO shapes VALUES (1, pt(3, 4, 'a''b'))");
        run("INSERT INTO shapes VALUES (2, pt(1, 1, NULL))");
        run("INSERT INTO shapes VALUES (3, NULL)");
    }
};

TEST_F(SqlObjectsTest, ObjectColumnsKeepWholeInstancesAndShowAsConstructors)
{
    EXPECT_EQ(rows("SELECT s.p FROM shapes s ORDER BY s.id"), (Rows{{"PT(3, 4, 'a'b')"}, {"PT(1, 1, NULL)"}, {""}}));
    Outcome o = run("SELECT s.p FROM shapes s WHERE s.id = 1");
    ASSERT_EQ(o.result.columns.size(), 1u);
    EXPECT_EQ(o.result.columns[0].name, "P(X, Y, LABEL)");
    // the heading comes from the column's type also when the first row's object is NULL
    EXPECT_EQ(run("SELECT p FROM shapes WHERE id = 3").result.columns[0].name, "P(X, Y, LABEL)");
    EXPECT_EQ(rows("SELECT s.id, s.p.x, s.p.label FROM shapes s ORDER BY s.id"),
              (Rows{{"1", "3", "a'b"}, {"2", "1", ""}, {"3", "", ""}}));
    EXPECT_EQ(run("SELECT s.p.x FROM shapes s").result.columns[0].name, "P.X");
    EXPECT_EQ(value("SELECT v.p.y FROM (SELECT p FROM shapes WHERE id = 1) v"), "4");
}

TEST_F(SqlObjectsTest, AttributesNeedTheTablesAlias)
{
    EXPECT_EQ(error("SELECT p.x FROM shapes").code(), 904);
    EXPECT_EQ(error("SELECT s.p.nothing FROM shapes s").code(), 904);
    EXPECT_EQ(error("INSERT INTO shapes VALUES (9, pt(1))").code(), 2315);
}

TEST_F(SqlObjectsTest, MethodsAndStaticFunctionsRunFromSql)
{
    EXPECT_EQ(rows("SELECT s.p.dist(), s.p.moved(1).y FROM shapes s WHERE s.id = 1"), (Rows{{"5", "5"}}));
    EXPECT_EQ(value("SELECT pt.origin().label FROM dual"), "o");
    EXPECT_EQ(value("SELECT pt(5, 6, NULL).y FROM dual"), "6");
    // a method of a NULL object is NULL in SQL
    EXPECT_EQ(value("SELECT NVL(TO_CHAR(s.p.dist()), 'null') FROM shapes s WHERE s.id = 3"), "null");
}

TEST_F(SqlObjectsTest, MapMethodOrdersAndComparesInstances)
{
    run("INSERT INTO shapes VALUES (4, pt(0, 2, NULL))");
    EXPECT_EQ(rows("SELECT s.id FROM shapes s WHERE s.p IS NOT NULL ORDER BY s.p"), (Rows{{"2"}, {"4"}, {"1"}}));
    EXPECT_EQ(rows("SELECT s.id FROM shapes s WHERE s.p > pt(1, 1, 'z') ORDER BY 1"), (Rows{{"1"}, {"4"}}));
    EXPECT_EQ(rows("SELECT s.id FROM shapes s WHERE s.p = pt(1, 1, NULL)"), (Rows{{"2"}}));
}

TEST_F(SqlObjectsTest, UpdateOfOneAttributeKeepsTheOthers)
{
    EXPECT_EQ(run("UPDATE shapes s SET s.p.x = 7, id = id + 10 WHERE s.id = 1").result.rowsProcessed, 1);
    EXPECT_EQ(rows("SELECT s.id, s.p FROM shapes s WHERE s.p.x = 7"), (Rows{{"11", "PT(7, 4, 'a'b')"}}));
}

TEST_F(SqlObjectsTest, NullObjectsDifferFromObjectsWithNullAttributes)
{
    run("INSERT INTO shapes VALUES (4, pt(NULL, NULL, NULL))");
    EXPECT_EQ(rows("SELECT s.id FROM shapes s WHERE s.p IS NULL"), (Rows{{"3"}}));
    EXPECT_EQ(rows("SELECT s.id FROM shapes s WHERE s.p.x IS NULL ORDER BY 1"), (Rows{{"3"}, {"4"}}));
    expectPrinted({
        {"DECLARE v pt; BEGIN IF v IS NULL THEN DBMS_OUTPUT.PUT_LINE('null'); END IF; v := pt(NULL, NULL, NULL);\n"
         "  IF v IS NOT NULL AND v.x IS NULL THEN DBMS_OUTPUT.PUT_LINE('instance'); END IF; END;",
         "null\ninstance\n"},
        {"DECLARE v pt; BEGIN v.x := 1; END;", "ORA-06530"},
        {"DECLARE v pt; BEGIN DBMS_OUTPUT.PUT_LINE(v.dist); END;", "ORA-30625"},
        // objects travel between SQL and PL/SQL both ways
        {"DECLARE v pt; BEGIN SELECT p INTO v FROM shapes WHERE id = 1; INSERT INTO shapes VALUES (5, v.moved(1));\n"
         "  SELECT s.p.label || s.p.y INTO v.label FROM shapes s WHERE s.id = 5; DBMS_OUTPUT.PUT_LINE(v.label); END;",
         "a'b5\n"},
    });
}

TEST_F(SqlObjectsTest, MultisetOperatorsWorkInSql)
{
    run("CREATE TYPE nums AS TABLE OF NUMBER");
    run("CREATE TABLE bags (id NUMBER, b nums)");
    run("INSERT INTO bags VALUES (1, nums(1, 2, 2, 3))");
    run("INSERT INTO bags VALUES (2, nums())");
    struct Case {
        const char* expr;
        const char* want;
    } cases[] = {
        {"CARDINALITY(t.b)", "4"},
        {"t.b MULTISET UNION nums(9)", "NUMS(1, 2, 2, 3, 9)"},
        {"t.b MULTISET UNION DISTINCT nums(3, 4)", "NUMS(1, 2, 3, 4)"},
        {"t.b MULTISET INTERSECT nums(2, 3, 3)", "NUMS(2, 3)"},
        {"t.b MULTISET EXCEPT ALL nums(2)", "NUMS(1, 2, 3)"},
        {"t.b MULTISET EXCEPT DISTINCT nums(2)", "NUMS(1, 3)"},
        {"SET(t.b)", "NUMS(1, 2, 3)"},
        {"CASE WHEN 2 MEMBER OF t.b THEN 'y' END", "y"},
        {"CASE WHEN 5 NOT MEMBER t.b THEN 'y' END", "y"},
        {"CASE WHEN nums(2, 2) SUBMULTISET OF t.b THEN 'y' END", "y"},
        {"CASE WHEN t.b IS NOT A SET THEN 'y' END", "y"},
        {"CASE WHEN t.b IS NOT EMPTY THEN 'y' END", "y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(value(std::string("SELECT ") + c.expr + " FROM bags t WHERE t.id = 1"), c.want) << c.expr;
    EXPECT_EQ(rows("SELECT t.id FROM bags t WHERE t.b IS EMPTY"), (Rows{{"2"}}));
    EXPECT_EQ(value("SELECT CARDINALITY(nums(1, 2, 3)) FROM dual"), "3");
}

TEST_F(SqlObjectsTest, TableOfANestedTableColumnGivesEachRowsElements)
{
    run("CREATE TYPE nums AS TABLE OF NUMBER");
    run("CREATE TABLE bags (id NUMBER, b nums)");
    run("INSERT INTO bags VALUES (1, nums(5, 6))");
    run("INSERT INTO bags VALUES (2, NULL)");
    run("INSERT INTO bags VALUES (3, nums(7))");
    EXPECT_EQ(rows("SELECT t.id, x.column_value FROM bags t, TABLE(t.b) x ORDER BY 1, 2"),
              (Rows{{"1", "5"}, {"1", "6"}, {"3", "7"}}));
}

TEST_F(SqlObjectsTest, CollectAggregatesEachGroupIntoANestedTable)
{
    run("CREATE TYPE names_t AS TABLE OF VARCHAR2(20)");
    run("CREATE TYPE pts AS TABLE OF pt");
    run("CREATE TABLE words (g NUMBER, w VARCHAR2(10), n NUMBER)");
    for (const char* row : {"1, 'b', 2", "1, 'a', 1", "2, 'c', 3", "2, 'c', 4", "2, NULL, 5"})
        run(std::string("INSERT INTO words VALUES (") + row + ")");
    struct Case {
        const char* collect;
        Rows want;
    } cases[] = {
        {"CAST(COLLECT(w ORDER BY w) AS names_t)", {{"1", "NAMES_T('a', 'b')"}, {"2", "NAMES_T('c', 'c')"}}},
        {"CAST(COLLECT(w ORDER BY n DESC) AS names_t)", {{"1", "NAMES_T('b', 'a')"}, {"2", "NAMES_T('c', 'c')"}}},
        {"CAST(COLLECT(DISTINCT w) AS names_t)", {{"1", "NAMES_T('b', 'a')"}, {"2", "NAMES_T('c')"}}},
        {"CARDINALITY(CAST(COLLECT(n) AS names_t))", {{"1", "2"}, {"2", "3"}}},
        {"CAST(COLLECT(pt(n, n, w) ORDER BY n) AS pts)", {{"1", "PTS(PT(1, 1, 'a'), PT(2, 2, 'b'))"},
                                                         {"2", "PTS(PT(3, 3, 'c'), PT(4, 4, 'c'), PT(5, 5, NULL))"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rows(std::string("SELECT g, ") + c.collect + " FROM words GROUP BY g ORDER BY g"), c.want) << c.collect;
    EXPECT_EQ(value("SELECT CAST(COLLECT(w) AS names_t) FROM words WHERE 1 = 0"), "NAMES_T()");
    expectPrinted({
        {"DECLARE l names_t; BEGIN SELECT COLLECT(n ORDER BY n DESC) INTO l FROM words;\n"
         "  INSERT INTO words (g) VALUES (9); UPDATE words SET w = l(1) WHERE g = 9;\n"
         "  DBMS_OUTPUT.PUT_LINE(l.COUNT || ' ' || l(1)); END;",
         "5 5\n"},
        {"DECLARE l names_t; BEGIN SELECT CAST(COLLECT(w) AS words) INTO l FROM words; END;", "ORA-22907"},
    });
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
