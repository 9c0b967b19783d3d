// Object types in PL/SQL, as the Object-Relational Developer's Guide describes them: MEMBER and
// STATIC methods, SELF, user-defined constructors, and MAP / ORDER methods for comparisons.
#include "plsql_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class PlsqlObjectsTest : public PlsqlTest {
protected:
    void SetUp() override
    {
        PlsqlTest::SetUp();
        run("CREATE TYPE pt AS OBJECT (x NUMBER, y NUMBER,\n"
            "  CONSTRUCTOR FUNCTION pt(x NUMBER) RETURN SELF AS RESULT,\n"
            "  MEMBER FUNCTION dist RETURN NUMBER, MEMBER FUNCTION plus(o pt) RETURN pt,\n"
            "  MEMBER PROCEDURE move(dx NUMBER, dy NUMBER DEFAULT 0), STATIC FUNCTION origin RETURN pt,\n"
            "  STATIC FUNCTION diag(k NUMBER) RETURN pt, MAP MEMBER FUNCTION mag RETURN NUMBER)");
        // bare attribute and method names inside the body are SELF's; a parameter hides an attribute
        run("CREATE TYPE BODY pt AS\n"
            "  CONSTRUCTOR FUNCTION pt(x NUMBER) RETURN SELF AS RESULT IS BEGIN self.x := x; y := x; RETURN; END;\n"
            "  MEMBER FUNCTION dist RETURN NUMBER IS BEGIN RETURN SQRT(mag()); END;\n"
            "  MEMBER FUNCTION plus(o pt) RETURN pt IS BEGIN RETURN pt(x + o.x, SELF.y + o.y); END;\n"
            "  MEMBER PROCEDURE move(dx NUMBER, dy NUMBER DEFAULT 0) IS BEGIN x := x + dx; SELF.y := y + dy; END;\n"
            "  STATIC FUNCTION origin RETURN pt IS BEGIN RETURN diag(0); END;\n"
            "  STATIC FUNCTION diag(k NUMBER) RETURN pt IS BEGIN RETURN pt(k, k); END;\n"
            "  MAP MEMBER FUNCTION mag RETURN NUMBER IS BEGIN RETURN x * x + y * y; END;\n"
            "END;");
    }
};

TEST_F(PlsqlObjectsTest, MethodsConstructorsAndSelf)
{
    expectPrinted({
        {"DECLARE p pt := pt(3, 4); BEGIN DBMS_OUTPUT.PUT_LINE(p.dist || ' ' || p.dist() || ' ' || p.mag); END;", "5 5 25\n"},
        // the one-argument constructor is the user's, the two-argument one the attributes'
        {"DECLARE q pt := pt(2); BEGIN DBMS_OUTPUT.PUT_LINE(q.x || ',' || q.y); END;", "2,2\n"},
        {"DECLARE r pt := pt(3, 4).plus(pt(2)); BEGIN DBMS_OUTPUT.PUT_LINE(r.x || ',' || r.y); END;", "5,6\n"},
        // a member procedure changes its instance, also an element of a collection
        {"DECLARE p pt := pt(3, 4); TYPE pts IS TABLE OF pt; t pts := pts(pt(1, 1));\n"
         "BEGIN p.move(1); p.move(dy => 5, dx => -1); t(1).move(9);\n"
         "  DBMS_OUTPUT.PUT_LINE(p.x || ',' || p.y || ' ' || t(1).x); END;",
         "3,9 10\n"},
        {"BEGIN DBMS_OUTPUT.PUT_LINE(pt.origin().x || ' ' || pt.diag(2).y || ' ' || pt(6, 8).dist); END;", "0 2 10\n"},
        {"DECLARE p pt := pt(1, 1); BEGIN p.nothing; END;", "ORA-06550"},
    });
}

TEST_F(PlsqlObjectsTest, MapAndOrderMethodsCompare)
{
    run("CREATE TYPE money AS OBJECT (amt NUMBER, cur VARCHAR2(3), ORDER MEMBER FUNCTION cmp(o money) RETURN INTEGER)");
    run("CREATE TYPE BODY money AS ORDER MEMBER FUNCTION cmp(o money) RETURN INTEGER IS\n"
        "  BEGIN RETURN SIGN(amt * CASE cur WHEN 'USD' THEN 1 ELSE 2 END - o.amt * CASE o.cur WHEN 'USD' THEN 1 ELSE 2 END);\n"
        "  END; END;");
    run("CREATE TYPE plain AS OBJECT (n NUMBER)");
    expectPrinted({
        {"BEGIN IF pt(3, 4) = pt(4, 3) AND pt(1, 1) < pt(2, 2) AND NOT pt(5, 0) > pt(0, 5) THEN\n"
         "  DBMS_OUTPUT.PUT_LINE('by map'); END IF; END;",
         "by map\n"},
        {"DECLARE a money := money(10, 'EUR');\n"
         "BEGIN IF a > money(15, 'USD') AND a = money(20, 'USD') THEN DBMS_OUTPUT.PUT_LINE('by order'); END IF; END;",
         "by order\n"},
        {"DECLARE a plain := plain(1); BEGIN IF a = plain(1) THEN NULL; END IF; END;",
         "ORA-06550: line 1, column 36:\nPLS-00526: A MAP or ORDER function is required for comparing objects in PL/SQL"},
    });
}

TEST_F(PlsqlObjectsTest, StoredUnitsUseObjects)
{
    // a method's SQL names SELF's attributes by their bare names, a column of the same name winning
    run("CREATE TABLE grid (x NUMBER, label VARCHAR2(10))");
    run("INSERT INTO grid VALUES (3, 'three')");
    run("CREATE TYPE cell AS OBJECT (x NUMBER, y NUMBER, MEMBER FUNCTION label_of RETURN VARCHAR2)");
    run("CREATE TYPE BODY cell AS MEMBER FUNCTION label_of RETURN VARCHAR2 IS v VARCHAR2(10);\n"
        "  BEGIN SELECT MAX(label) INTO v FROM grid WHERE x = y; RETURN v; END; END;");
    expectPrinted({{"BEGIN DBMS_OUTPUT.PUT_LINE(cell(0, 3).label_of || '/' || cell(0, 4).label_of); END;", "three/\n"}});
    run("CREATE OR REPLACE PROCEDURE far(k NUMBER) IS p pt := pt.diag(k); BEGIN DBMS_OUTPUT.PUT_LINE(p.dist > 5); END;");
    EXPECT_EQ(value("SELECT status FROM user_objects WHERE object_name = 'FAR'"), "VALID");
    EXPECT_EQ(value("SELECT status FROM user_objects WHERE object_name = 'PT' AND object_type = 'TYPE BODY'"), "VALID");
}

// A call's result takes a method, an element or a field at once; a collection type's constructor,
// the SYS.ODCI lists among them, gives TABLE() its rows; a pipelined function may be named MATCH.
TEST_F(PlsqlObjectsTest, CallResultsAndConstructedCollections)
{
    run("CREATE TYPE strs AS TABLE OF VARCHAR2(100)");
    run("CREATE FUNCTION f RETURN strs IS BEGIN RETURN strs('a', 'b', 'c'); END;");
    run("CREATE PACKAGE pk IS FUNCTION g RETURN strs; END;");
    run("CREATE PACKAGE BODY pk IS FUNCTION g RETURN strs IS BEGIN RETURN strs('z'); END; END;");
    run("CREATE FUNCTION match(p VARCHAR2) RETURN strs PIPELINED IS BEGIN PIPE ROW(p); PIPE ROW(p || p); RETURN; END;");
    expectPrinted({{"BEGIN DBMS_OUTPUT.PUT_LINE(f().COUNT || f().LAST || pk.g().COUNT || pk.g().FIRST); END;", "3311\n"}});
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT LISTAGG(column_value, ',') WITHIN GROUP (ORDER BY column_value) FROM TABLE(sys.odcivarchar2list('b', 'a'))", "a,b"},
        {"SELECT SUM(column_value * 2) FROM TABLE(sys.odcinumberlist(1, 2, 3))", "12"},
        {"SELECT COUNT(*) FROM TABLE(strs('q', 'r'))", "2"},
        {"SELECT MAX(column_value) FROM TABLE(match('x'))", "xx"},
    };
    for (const auto& [sql, want] : cases) EXPECT_EQ(value(sql), want) << sql;
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
