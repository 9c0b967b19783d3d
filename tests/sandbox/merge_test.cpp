// MERGE and INSERT ALL / FIRST: several changes as one statement, with Oracle's errors.
#include "query_test_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class MergeTest : public StaffTest {
protected:
    void SetUp() override
    {
        StaffTest::SetUp();
        run("CREATE TABLE raises (id NUMBER, pay NUMBER, name VARCHAR2(10))");
        for (const char* v : {"(1, 550, 'Ann')", "(4, 120, 'Dan')", "(7, 90, 'Gus')", "(8, 80, 'Hal')"})
            run(std::string("INSERT INTO raises VALUES ") + v);
    }

    long long processed(const std::string& sql) { return run(sql).result.rowsProcessed; }
};

TEST_F(MergeTest, UpdatesMatchedAndInsertsTheRest)
{
    EXPECT_EQ(processed("MERGE INTO staff s USING raises r ON (s.id = r.id) "
                        "WHEN MATCHED THEN UPDATE SET s.pay = r.pay "
                        "WHEN NOT MATCHED THEN INSERT (id, name, pay) VALUES (r.id, r.name, r.pay)"),
              4);
    EXPECT_EQ(table("SELECT id, name, pay FROM staff ORDER BY id"),
              "1 Ann 550;2 Bob 300;3 Cid 200;4 Dan 120;5 Eve 150;6 Fay 250;7 Gus 90;8 Hal 80");
}

TEST_F(MergeTest, ClausesAloneWithConditionsAndDelete)
{
    const struct {
        const char* sql;
        long long rows;
        const char* want;
    } cases[] = {
        // only the matched rows, and of them those the WHERE keeps
        {"MERGE INTO staff t USING (SELECT id, pay FROM raises) s ON (t.id = s.id) "
         "WHEN MATCHED THEN UPDATE SET pay = s.pay WHERE s.pay > t.pay",
         2, "1 550;2 300;3 200;4 120;5 150;6 250"},
        // only the new rows, with a WHERE on the source; a subquery without an alias
        {"MERGE INTO staff t USING (SELECT id rid, pay rpay, name rname FROM raises) ON (t.id = rid) "
         "WHEN NOT MATCHED THEN INSERT VALUES (rid, rname, NULL, NULL, rpay) WHERE rpay > 85",
         1, "1 500;2 300;3 200;4 100;5 150;6 250;7 90"},
        // DELETE WHERE sees the updated values and removes only updated rows
        {"MERGE INTO staff t USING raises s ON (t.id = s.id) "
         "WHEN MATCHED THEN UPDATE SET t.pay = s.pay DELETE WHERE t.pay < 200 "
         "WHEN NOT MATCHED THEN INSERT (id, pay) VALUES (s.id, s.pay)",
         4, "1 550;2 300;3 200;5 150;6 250;7 90;8 80"},
        // insert columns qualified by the target alias, as Oracle allows
        {"MERGE INTO staff t USING raises s ON (t.id = s.id) "
         "WHEN MATCHED THEN UPDATE SET t.pay = s.pay WHEN NOT MATCHED THEN INSERT (t.id, t.pay) VALUES (s.id, s.pay)",
         4, "1 550;2 300;3 200;4 120;5 150;6 250;7 90;8 80"},
        // USING dual: insert a row unless it is there
        {"MERGE INTO staff t USING dual ON (t.id = 9) WHEN NOT MATCHED THEN INSERT (id, name) VALUES (9, 'Ivy')", 1,
         "1 500;2 300;3 200;4 100;5 150;6 250;9 -"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        run("SAVEPOINT before_case");
        EXPECT_EQ(processed(c.sql), c.rows);
        EXPECT_EQ(table("SELECT id, pay FROM staff ORDER BY id"), c.want);
        run("ROLLBACK TO before_case");
    }
}

TEST_F(MergeTest, OracleErrors)
{
    const struct {
        const char* sql;
        const char* message;
    } cases[] = {
        {"MERGE INTO staff t USING (SELECT 1 id, 5 pay FROM dual UNION ALL SELECT 1, 6 FROM dual) s ON (t.id = s.id) "
         "WHEN MATCHED THEN UPDATE SET t.pay = s.pay",
         "ORA-30926: unable to get a stable set of rows in the source tables"},
        {"MERGE INTO staff t USING raises s ON (t.id = s.id) WHEN MATCHED THEN UPDATE SET t.id = s.id + 100",
         "ORA-38104: Columns referenced in the ON Clause cannot be updated: \"T\".\"ID\""},
        {"MERGE INTO staff t USING raises s ON (t.id = s.id) WHEN NOT MATCHED THEN INSERT (id, pay) VALUES (s.id, t.pay)",
         "ORA-38101: Invalid column in the INSERT VALUES Clause: \"T\".\"PAY\""},
        {"MERGE INTO staff t USING raises s WHEN MATCHED THEN UPDATE SET pay = 1", "ORA-00969: missing ON keyword"},
        {"MERGE INTO staff t USING raises s ON (t.id = s.id)", "ORA-00905: missing keyword"},
        {"MERGE INTO staff t USING raises@far s ON (t.id = s.id) WHEN MATCHED THEN UPDATE SET pay = 1",
         "ORA-02019: connection description for remote database not found"},
        // a failing row undoes the whole statement
        {"MERGE INTO staff t USING raises s ON (t.id = s.id) WHEN MATCHED THEN UPDATE SET pay = s.pay "
         "WHEN NOT MATCHED THEN INSERT (id, name) VALUES (s.id, s.name || 'toolongname')",
         "ORA-12899: value too large for column \"SCOTT\".\"STAFF\".\"NAME\" (actual: 14, maximum: 10)"},
        {"MERGE INTO staff t USING nosuch s ON (t.id = s.id) WHEN MATCHED THEN UPDATE SET pay = 1",
         "ORA-00942: table or view does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(error(c.sql).message(), c.message);
    }
    EXPECT_EQ(table("SELECT id, pay FROM staff ORDER BY id"), "1 500;2 300;3 200;4 100;5 150;6 250");
}

TEST_F(MergeTest, RepeatedWithBindsFromTheCache)
{
    const char* sql = "MERGE INTO staff t USING (SELECT :id id, :pay pay FROM dual) s ON (t.id = s.id) "
                      "WHEN MATCHED THEN UPDATE SET t.pay = s.pay WHEN NOT MATCHED THEN INSERT (id, pay) VALUES (s.id, s.pay)";
    for (int id : {1, 10, 10}) {
        EXPECT_EQ(run(sql, {bind("id", Value::integer(id), otInteger), bind("pay", Value::integer(id * 7), otInteger)})
                      .result.rowsProcessed,
                  1);
    }
    EXPECT_EQ(table("SELECT id, pay FROM staff WHERE id IN (1, 10) ORDER BY id"), "1 7;10 70");
}

TEST_F(MergeTest, EachSourceRowDrawsOneSequenceNumberForAllItsIntos)
{
    run("CREATE SEQUENCE ids");
    run("CREATE TABLE orders (id NUMBER, who VARCHAR2(10))");
    run("CREATE TABLE lines (order_id NUMBER, pay NUMBER)");
    EXPECT_EQ(processed("INSERT ALL INTO orders VALUES (ids.NEXTVAL, name) INTO lines VALUES (ids.CURRVAL, pay) "
                        "INTO lines VALUES (ids.NEXTVAL, pay * 2) SELECT name, pay FROM raises WHERE id < 5"),
              6);
    EXPECT_EQ(table("SELECT * FROM orders ORDER BY 1"), "1 Ann;2 Dan");
    EXPECT_EQ(table("SELECT * FROM lines ORDER BY 1, 2"), "1 550;1 1100;2 120;2 240");
    // INSERT FIRST: the row's number is drawn whichever INTO takes it; CURRVAL is the last one after
    EXPECT_EQ(processed("INSERT FIRST WHEN pay < 100 THEN INTO lines VALUES (ids.NEXTVAL, pay) "
                        "ELSE INTO orders VALUES (ids.NEXTVAL, name) SELECT name, pay FROM raises WHERE id > 4"),
              2);
    EXPECT_EQ(table("SELECT order_id, pay FROM lines WHERE pay < 100 ORDER BY 1"), "3 90;4 80");
    EXPECT_EQ(value("SELECT ids.CURRVAL FROM dual"), "4");
    // a plain statement after it draws as before
    EXPECT_EQ(value("SELECT ids.NEXTVAL FROM dual"), "5");
}

TEST_F(MergeTest, MultiTableInserts)
{
    run("CREATE TABLE cheap (id NUMBER, pay NUMBER)");
    run("CREATE TABLE dear (id NUMBER, pay NUMBER)");
    run("CREATE TABLE other (id NUMBER)");
    const struct {
        const char* sql;
        long long rows;
        const char* want;  // cheap | dear | other
    } cases[] = {
        {"INSERT ALL INTO cheap VALUES (id, pay) INTO dear (id) VALUES (id * 10) SELECT id, pay FROM raises", 8,
         "1 550;4 120;7 90;8 80|10 -;40 -;70 -;80 -|"},
        {"INSERT ALL WHEN pay < 100 THEN INTO cheap WHEN pay < 200 THEN INTO dear ELSE INTO other VALUES (id) "
         "SELECT id, pay FROM raises",
         6, "7 90;8 80|4 120;7 90;8 80|1"},
        {"INSERT FIRST WHEN pay < 100 THEN INTO cheap WHEN pay < 200 THEN INTO dear ELSE INTO other (id) VALUES (id) "
         "SELECT id, pay FROM raises",
         4, "7 90;8 80|4 120|1"},
        // a NULL condition is not true: the row goes on to the next WHEN
        {"INSERT FIRST WHEN boss > 1 THEN INTO cheap VALUES (id, pay) ELSE INTO other VALUES (id) SELECT id, boss, pay FROM staff",
         6, "4 100;5 150;6 250||1;2;3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        run("SAVEPOINT before_case");
        EXPECT_EQ(processed(c.sql), c.rows);
        EXPECT_EQ(table("SELECT * FROM cheap ORDER BY 1") + "|" + table("SELECT * FROM dear ORDER BY 1") + "|" +
                      table("SELECT * FROM other ORDER BY 1"),
                  c.want);
        run("ROLLBACK TO before_case");
    }
    // one failing INTO undoes the others
    EXPECT_EQ(error("INSERT ALL INTO cheap VALUES (id, pay) INTO staff (id) VALUES (id) SELECT id, pay FROM raises").code(), 1);
    EXPECT_EQ(value("SELECT count(*) FROM cheap"), "0");
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
