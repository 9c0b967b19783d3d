// FORALL INSERT from collections: the rounds go in together when nothing needs them one by one,
// and every Oracle rule still holds: SQL%ROWCOUNT and SQL%BULK_ROWCOUNT, a failing round keeps
// the rounds before it (or, with SAVE EXCEPTIONS, all the others), row triggers fire per row.
#include "plsql_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class PlsqlForallTest : public PlsqlTest {
protected:
    void SetUp() override
    {
        PlsqlTest::SetUp();
        run("CREATE TABLE src (id NUMBER, name VARCHAR2(20), born DATE)");
        run("INSERT INTO src SELECT level, 'name ' || level, DATE '2020-01-01' + level FROM dual CONNECT BY level <= 5");
        run("CREATE TABLE dst (id NUMBER PRIMARY KEY, name VARCHAR2(8), born DATE, note VARCHAR2(10))");
        run("CREATE OR REPLACE PACKAGE fa IS TYPE rows_t IS TABLE OF src%ROWTYPE; r rows_t; END;");
        run("BEGIN SELECT * BULK COLLECT INTO fa.r FROM src ORDER BY id; END;");
    }
    Rows dst() { return rows("SELECT id, name, TO_CHAR(born, 'YYYY-MM-DD'), note FROM dst ORDER BY id"); }
};

TEST_F(PlsqlForallTest, RoundsFromRecordsInsertEveryRowAndCountEachRound)
{
    expectPrinted({{"DECLARE r fa.rows_t := fa.r; BEGIN\n"
                    "  FORALL i IN 1 .. r.COUNT INSERT INTO dst (id, name, born) VALUES (r(i).id, SUBSTR(r(i).name, 1, 6), r(i).born);\n"
                    "  DBMS_OUTPUT.PUT_LINE(SQL%ROWCOUNT || ' ' || SQL%BULK_ROWCOUNT(1) || ' ' || SQL%BULK_ROWCOUNT(5));\nEND;",
                    "5 1 1\n"}});
    EXPECT_EQ(dst(), (Rows{{"1", "name 1", "2020-01-02", ""},
                           {"2", "name 2", "2020-01-03", ""},
                           {"3", "name 3", "2020-01-04", ""},
                           {"4", "name 4", "2020-01-05", ""},
                           {"5", "name 5", "2020-01-06", ""}}));
}

TEST_F(PlsqlForallTest, BindsOtherThanTheRoundsElementsKeepTheirValues)
{
    // a scalar, a host of expressions and an element indexed INDICES OF a sparse collection
    expectPrinted({{"DECLARE TYPE n_t IS TABLE OF NUMBER INDEX BY PLS_INTEGER; ids n_t; k VARCHAR2(10) := 'k';\n"
                    "BEGIN ids(2) := 20; ids(7) := 70; ids(9) := 90;\n"
                    "  FORALL i IN INDICES OF ids INSERT INTO dst (id, name, note) VALUES (ids(i) + 1, 'n' || i, k);\n"
                    "  DBMS_OUTPUT.PUT_LINE(SQL%ROWCOUNT || ' ' || SQL%BULK_ROWCOUNT(3)); END;",
                    "3 1\n"}});
    EXPECT_EQ(dst(), (Rows{{"21", "n2", "", "k"}, {"71", "n7", "", "k"}, {"91", "n9", "", "k"}}));
}

TEST_F(PlsqlForallTest, ASubqueryInARoundSeesTheRowsOfTheRoundsBeforeIt)
{
    run("DECLARE r fa.rows_t := fa.r; BEGIN\n"
        "  FORALL i IN 1 .. 3 INSERT INTO dst (id, note) VALUES (r(i).id, (SELECT COUNT(*) FROM dst)); END;");
    EXPECT_EQ(rows("SELECT id, note FROM dst ORDER BY id"), (Rows{{"1", "0"}, {"2", "1"}, {"3", "2"}}));
}

TEST_F(PlsqlForallTest, AFailingRoundKeepsTheRoundsBeforeIt)
{
    // round 3 is too long for NAME: Oracle stops there, rounds 1 and 2 stay in
    expectPrinted({{"DECLARE r fa.rows_t := fa.r; BEGIN r(3).name := 'much too long';\n"
                    "  FORALL i IN 1 .. r.COUNT INSERT INTO dst (id, name) VALUES (r(i).id, r(i).name);\n"
                    "EXCEPTION WHEN OTHERS THEN DBMS_OUTPUT.PUT_LINE(SQLCODE); END;",
                    "-12899\n"}});
    EXPECT_EQ(rows("SELECT id FROM dst ORDER BY id"), (Rows{{"1"}, {"2"}}));
}

TEST_F(PlsqlForallTest, SaveExceptionsKeepsEveryRoundThatWorked)
{
    run("INSERT INTO dst (id, name) VALUES (4, 'there')");
    expectPrinted({{"DECLARE r fa.rows_t := fa.r; BEGIN r(2).name := 'much too long';\n"
                    "  FORALL i IN 1 .. r.COUNT SAVE EXCEPTIONS INSERT INTO dst (id, name) VALUES (r(i).id, r(i).name);\n"
                    "EXCEPTION WHEN OTHERS THEN\n"
                    "  FOR k IN 1 .. SQL%BULK_EXCEPTIONS.COUNT LOOP\n"
                    "    DBMS_OUTPUT.PUT_LINE(SQL%BULK_EXCEPTIONS(k).ERROR_INDEX || ' ' || SQL%BULK_EXCEPTIONS(k).ERROR_CODE);\n"
                    "  END LOOP;\n"
                    "  DBMS_OUTPUT.PUT_LINE(SQLCODE); END;",
                    "2 12899\n4 1\n-24381\n"}});
    EXPECT_EQ(rows("SELECT id, name FROM dst ORDER BY id"), (Rows{{"1", "name 1"}, {"3", "name 3"}, {"4", "there"}, {"5", "name 5"}}));
}

TEST_F(PlsqlForallTest, RowTriggersFireForEveryRound)
{
    run("CREATE OR REPLACE TRIGGER dst_bi BEFORE INSERT ON dst FOR EACH ROW BEGIN :new.note := 'row ' || :new.id; END;");
    run("BEGIN SELECT * BULK COLLECT INTO fa.r FROM src ORDER BY id; END;");  // the DDL reset the package
    expectPrinted({{"DECLARE r fa.rows_t := fa.r; BEGIN\n"
                    "  FORALL i IN 1 .. 2 INSERT INTO dst (id, name) VALUES (r(i).id, r(i).name);\n"
                    "  DBMS_OUTPUT.PUT_LINE(SQL%ROWCOUNT); END;",
                    "2\n"}});
    EXPECT_EQ(rows("SELECT id, note FROM dst ORDER BY id"), (Rows{{"1", "row 1"}, {"2", "row 2"}}));
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
