// DDL around tables and views: views checked when made, read-only views, DROP TABLE with the
// foreign keys that reference it, renames next to broken views.
#include "sandbox_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class TableDdlTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        run("CREATE TABLE b (x NUMBER PRIMARY KEY, y VARCHAR2(5))");
        run("CREATE TABLE ch (z NUMBER CONSTRAINT ch_b_fk REFERENCES b)");
    }
};

TEST_F(TableDdlTest, ViewsAreCheckedWhenMade)
{
    struct Case {
        const char* sql;
        int code;
        int offset;
    };
    const Case cases[] = {
        {"CREATE VIEW v1 AS SELECT x FROM nosuch", 942, 32},
        {"CREATE VIEW v2 AS SELECT nocol FROM b", 904, 25},
        {"CREATE OR REPLACE VIEW v3 AS SELECT b.nocol FROM b", 904, 38},
    };
    for (const Case& c : cases) {
        OracleError e = error(c.sql);
        EXPECT_EQ(e.code(), c.code) << c.sql;
        EXPECT_EQ(e.offset(), c.offset) << c.sql;
    }
    EXPECT_EQ(value("SELECT count(*) FROM user_views"), "0");
    run("CREATE FORCE VIEW v4 AS SELECT x FROM nosuch");
    run("ALTER TABLE b RENAME TO b2");  // a broken view stops no DDL
    run("ALTER TABLE b2 RENAME COLUMN y TO yy");
    EXPECT_EQ(value("SELECT count(*) FROM user_constraints WHERE table_name = 'B2'"), "1");
    EXPECT_EQ(value("SELECT view_name FROM user_views"), "V4");
}

TEST_F(TableDdlTest, ReadOnlyViews)
{
    run("CREATE VIEW v AS SELECT x FROM b WITH READ ONLY");
    run("CREATE OR REPLACE VIEW w AS SELECT x, y FROM b WITH CHECK OPTION");
    OracleError e = error("UPDATE v SET x = 1");
    EXPECT_EQ(e.message(), "ORA-42399: cannot perform a DML operation on a read-only view");
    EXPECT_EQ(e.offset(), 7);
    EXPECT_EQ(error("DELETE FROM w").code(), 1732);
}

TEST_F(TableDdlTest, DropTableWithReferences)
{
    EXPECT_EQ(error("DROP TABLE b").message(), "ORA-02449: unique/primary keys in table referenced by foreign keys");
    run("DROP TABLE b CASCADE CONSTRAINTS PURGE");
    EXPECT_EQ(value("SELECT count(*) FROM user_constraints"), "0");
    run("INSERT INTO ch VALUES (42)");
    // the key's index went with its table: ANALYZE names an index that is there
    EXPECT_EQ(error("ANALYZE INDEX sys_c1 COMPUTE STATISTICS").code(), 1418);
    run("CREATE INDEX ch_z ON ch (z)");
    EXPECT_EQ(run("ANALYZE INDEX ch_z COMPUTE STATISTICS").result.functionCode, 63);
    EXPECT_EQ(run("ANALYZE TABLE ch COMPUTE STATISTICS").result.functionCode, 62);
}

// CREATE TABLE ... AS query: copied columns keep their types and NOT NULL, expressions take their
// values' types; the new columns check what is put in them as any others; an expression needs an alias.
TEST_F(TableDdlTest, CreateTableAsQueryKeepsOracleTypes)
{
    run("CREATE TABLE src (n NUMBER(7,2) PRIMARY KEY, s VARCHAR2(10) NOT NULL, c CHAR(2), d DATE, ds INTERVAL DAY(3) TO SECOND(2))");
    run("INSERT INTO src VALUES (1.5, 'abc', 'xy', DATE '2024-01-31', INTERVAL '2' DAY)");
    run("CREATE TABLE copy AS SELECT s.*, n * 2 twice, s || 'de' longer, d + 1 next_day, ds * 2 ds2 FROM src s");
    run("CREATE TABLE named (a, b) AS SELECT n, s FROM src WHERE 1 = 0");
    EXPECT_EQ(rows("SELECT table_name, column_name, data_type, data_length, data_precision, data_scale FROM user_tab_columns "
                   "WHERE table_name IN ('COPY', 'NAMED') ORDER BY table_name, column_id"),
              (Rows{{"COPY", "N", "NUMBER", "22", "7", "2"},
                    {"COPY", "S", "VARCHAR2", "10", "", ""},
                    {"COPY", "C", "CHAR", "2", "", ""},
                    {"COPY", "D", "DATE", "7", "", ""},
                    {"COPY", "DS", "INTERVAL DAY(3) TO SECOND(2)", "11", "3", "2"},
                    {"COPY", "TWICE", "NUMBER", "22", "", ""},
                    {"COPY", "LONGER", "VARCHAR2", "5", "", ""},
                    {"COPY", "NEXT_DAY", "DATE", "7", "", ""},
                    {"COPY", "DS2", "INTERVAL DAY(9) TO SECOND(9)", "11", "9", "9"},
                    {"NAMED", "A", "NUMBER", "22", "7", "2"},
                    {"NAMED", "B", "VARCHAR2", "10", "", ""}}));
    EXPECT_EQ(rows("SELECT n, s, twice, longer, to_char(next_day, 'YYYY-MM-DD'), ds2 FROM copy"),
              (Rows{{"1.5", "abc", "3", "abcde", "2024-02-01", "+000000004 00:00:00.000000000"}}));
    // a NOT NULL of its own goes with a column selected as it is; a primary key's does not
    EXPECT_EQ(rows("SELECT table_name, column_name FROM user_tab_columns WHERE nullable = 'N' AND table_name IN ('COPY', 'NAMED') "
                   "ORDER BY 1, 2"),
              (Rows{{"COPY", "S"}, {"NAMED", "B"}}));
    EXPECT_EQ(value("SELECT count(*) FROM user_constraints WHERE table_name = 'COPY' AND search_condition = '\"S\" IS NOT NULL'"), "1");
    EXPECT_EQ(error("INSERT INTO copy (n) VALUES (2)").code(), 1400);
    EXPECT_EQ(error("INSERT INTO named VALUES (1, 'abcdefghijk')").code(), 12899);
    EXPECT_EQ(error("INSERT INTO copy (n, s) VALUES ('x', 'a')").code(), 1722);
    EXPECT_EQ(error("CREATE TABLE bad AS SELECT n + 1 FROM src").code(), 998);
    EXPECT_EQ(value("SELECT count(*) FROM user_tables WHERE table_name = 'BAD'"), "0");
}

// Foreign keys without a name in the child's text go with the parent as named ones do.
TEST_F(TableDdlTest, DropTableCascadeTakesUnnamedForeignKeys)
{
    const char* const children[] = {
        "CREATE TABLE k (id NUMBER, dept NUMBER REFERENCES p (id))",
        "CREATE TABLE k (id NUMBER, dept NUMBER REFERENCES p)",
        "CREATE TABLE k (id NUMBER, dept NUMBER NOT NULL REFERENCES p (id) ON DELETE CASCADE, note VARCHAR2(5))",
        "CREATE TABLE k (dept NUMBER REFERENCES p (id) CONSTRAINT k_dept_ck CHECK (dept > 0), id NUMBER)",
        "CREATE TABLE k (id NUMBER, dept NUMBER, FOREIGN KEY (dept) REFERENCES p (id))",
        "CREATE TABLE k (id NUMBER, dept NUMBER, other NUMBER REFERENCES b, FOREIGN KEY (dept) REFERENCES p)",
    };
    for (const char* child : children) {
        run("CREATE TABLE p (id NUMBER PRIMARY KEY)");
        run("INSERT INTO p VALUES (1)");
        run(child);
        run("INSERT INTO k (id, dept) VALUES (1, 1)");
        EXPECT_EQ(error("DROP TABLE p").code(), 2449) << child;
        run("DROP TABLE p CASCADE CONSTRAINTS");
        run("INSERT INTO k (id, dept) VALUES (2, 99)");
        EXPECT_EQ(value("SELECT count(*) FROM k"), "2") << child;
        EXPECT_EQ(value("SELECT count(*) FROM user_constraints WHERE table_name = 'K' AND constraint_type = 'R' AND r_constraint_name NOT IN (SELECT constraint_name FROM user_constraints WHERE table_name = 'B')"), "0") << child;
        run("DROP TABLE k PURGE");
    }
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
