// Object subtypes: CREATE TYPE ... UNDER a NOT FINAL type inherits its attributes and methods,
// OVERRIDING methods dispatch on the instance's own type, IS OF and TREAT ask for it, and a NOT
// INSTANTIABLE type has no constructor; an object table's columns are the type's attributes.
#include "plsql_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class PlsqlObjectSubtypesTest : public PlsqlTest {
protected:
    void SetUp() override
    {
        PlsqlTest::SetUp();
        run("CREATE TYPE shape AS OBJECT (name VARCHAR2(20), NOT INSTANTIABLE MEMBER FUNCTION area RETURN NUMBER, "
            "MEMBER FUNCTION describe RETURN VARCHAR2) NOT FINAL NOT INSTANTIABLE");
        run("CREATE TYPE BODY shape AS MEMBER FUNCTION describe RETURN VARCHAR2 IS BEGIN "
            "RETURN name || ' of area ' || area(); END; END;");
        run("CREATE TYPE rect UNDER shape (w NUMBER, h NUMBER, OVERRIDING MEMBER FUNCTION area RETURN NUMBER) NOT FINAL");
        run("CREATE TYPE BODY rect AS OVERRIDING MEMBER FUNCTION area RETURN NUMBER IS BEGIN RETURN w * h; END; END;");
        run("CREATE TYPE square UNDER rect (label VARCHAR2(10))");
    }
};

TEST_F(PlsqlObjectSubtypesTest, SubtypesInheritAttributesAndMethods)
{
    expectPrinted({
        {"DECLARE s shape := square('sq', 3, 3, 'x'); r rect := rect('r', 2, 5); BEGIN "
         "dbms_output.put_line(s.describe()); dbms_output.put_line(r.describe); dbms_output.put_line(s.area()); END;",
         "sq of area 9\nr of area 10\n9\n"},
        {"DECLARE s square := square('sq', 2, 2, 'lbl'); BEGIN dbms_output.put_line(s.name || s.w || s.label); END;", "sq2lbl\n"},
        {"DECLARE s shape; BEGIN s := shape('none'); END;", "ORA-06550"},
    });
}

TEST_F(PlsqlObjectSubtypesTest, IsOfAndTreatAskTheInstancesType)
{
    expectPrinted({
        {"DECLARE s shape := square('sq', 3, 3, 'x'); r shape := rect('r', 1, 2); BEGIN "
         "IF s IS OF (rect) THEN dbms_output.put_line('square is a rect'); END IF; "
         "IF r IS NOT OF (square) THEN dbms_output.put_line('rect is no square'); END IF; "
         "IF s IS OF (ONLY rect) THEN dbms_output.put_line('wrong'); END IF; "
         "dbms_output.put_line(TREAT(s AS square).label || ' ' || TREAT(s AS rect).area()); "
         "IF TREAT(r AS square) IS NULL THEN dbms_output.put_line('no square'); END IF; END;",
         "square is a rect\nrect is no square\nx 9\nno square\n"},
    });
}

TEST_F(PlsqlObjectSubtypesTest, GeneralizedInvocationCallsTheSupertypesMethod)
{
    run("CREATE TYPE tall_rect UNDER rect (OVERRIDING MEMBER FUNCTION area RETURN NUMBER)");
    run("CREATE TYPE BODY tall_rect AS OVERRIDING MEMBER FUNCTION area RETURN NUMBER IS BEGIN "
        "RETURN 10 * (SELF AS rect).area(); END; END;");
    expectPrinted({{"DECLARE s shape := tall_rect('t', 2, 3); BEGIN dbms_output.put_line(s.describe); END;", "t of area 60\n"}});
    // without parentheses too: a method, not the instance's own again
    run("CREATE TYPE wide_rect UNDER rect (OVERRIDING MEMBER FUNCTION area RETURN NUMBER)");
    run("CREATE TYPE BODY wide_rect AS OVERRIDING MEMBER FUNCTION area RETURN NUMBER IS BEGIN "
        "RETURN (SELF AS rect).area + 1; END; END;");
    expectPrinted({{"DECLARE s shape := wide_rect('w', 2, 3); BEGIN dbms_output.put_line(s.describe); END;", "w of area 7\n"}});
    run("CREATE TYPE counter AS OBJECT (n NUMBER, MEMBER PROCEDURE bump) NOT FINAL");
    run("CREATE TYPE BODY counter AS MEMBER PROCEDURE bump IS BEGIN n := n + 1; END; END;");
    run("CREATE TYPE twice_counter UNDER counter (OVERRIDING MEMBER PROCEDURE bump)");
    run("CREATE TYPE BODY twice_counter AS OVERRIDING MEMBER PROCEDURE bump IS BEGIN "
        "(SELF AS counter).bump; (SELF AS counter).bump(); END; END;");
    expectPrinted({{"DECLARE c counter := twice_counter(1); BEGIN c.bump; dbms_output.put_line(c.n); END;", "3\n"}});
    // a function without arguments, written without parentheses, is the supertype's too (it recursed)
    run("CREATE TYPE named_rect UNDER rect (OVERRIDING MEMBER FUNCTION describe RETURN VARCHAR2)");
    run("CREATE TYPE BODY named_rect AS OVERRIDING MEMBER FUNCTION describe RETURN VARCHAR2 IS BEGIN "
        "RETURN 'named ' || (SELF AS rect).describe; END; END;");
    expectPrinted({{"DECLARE s shape := named_rect('n', 1, 4); BEGIN dbms_output.put_line(s.describe); END;", "named n of area 4\n"}});
}

TEST_F(PlsqlObjectSubtypesTest, ObjectTablesHaveTheAttributesAsColumns)
{
    run("CREATE TYPE names_t AS TABLE OF VARCHAR2(30)");
    run("CREATE TABLE squares OF square (CONSTRAINT squares_pk PRIMARY KEY (name))");
    run("CREATE TABLE tagged (id NUMBER, tags names_t) NESTED TABLE tags STORE AS tagged_tags RETURN AS LOCATOR");
    run("INSERT INTO squares VALUES ('a', 2, 2, 'first')");
    EXPECT_EQ(error("INSERT INTO squares VALUES ('a', 3, 3, NULL)").code(), 1);
    EXPECT_EQ(rows("SELECT column_name FROM user_tab_columns WHERE table_name = 'SQUARES' ORDER BY column_id"),
              (Rows{{"NAME"}, {"W"}, {"H"}, {"LABEL"}}));
    EXPECT_EQ(error("CREATE TABLE nothing OF no_such_type").code(), 902);
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
