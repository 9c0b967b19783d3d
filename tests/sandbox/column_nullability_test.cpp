// ALTER TABLE ... MODIFY col NOT NULL | NULL: the rule, its constraint in the dictionary, and
// Oracle's refusals.
#include "sandbox_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

using ColumnNullabilityTest = SandboxTest;

TEST_F(ColumnNullabilityTest, ModifyNotNullAddsTheRuleAndNullTakesItAway)
{
    run("CREATE TABLE t (id NUMBER PRIMARY KEY, a VARCHAR2(10), b NUMBER)");
    run("INSERT INTO t VALUES (1, 'x', NULL)");
    run("ALTER TABLE t MODIFY a NOT NULL");
    EXPECT_EQ(error("ALTER TABLE t MODIFY (b CONSTRAINT t_b_nn NOT NULL)").code(), 2296);
    EXPECT_EQ(rows("SELECT column_name, nullable FROM user_tab_columns WHERE table_name = 'T' ORDER BY column_id"),
              (Rows{{"ID", "N"}, {"A", "N"}, {"B", "Y"}}));
    EXPECT_EQ(error("INSERT INTO t VALUES (2, NULL, 1)").code(), 1400);
    EXPECT_EQ(rows("SELECT search_condition FROM user_constraints WHERE table_name = 'T' AND constraint_type = 'C'"),
              (Rows{{"\"A\" IS NOT NULL"}}));
    run("ALTER TABLE t MODIFY a NULL");
    run("INSERT INTO t VALUES (2, NULL, 1)");
    EXPECT_EQ(value("SELECT count(*) FROM user_constraints WHERE table_name = 'T' AND constraint_type = 'C'"), "0");
}

TEST_F(ColumnNullabilityTest, RefusalsAsOracleGivesThem)
{
    run("CREATE TABLE t (id NUMBER PRIMARY KEY, a VARCHAR2(10) NOT NULL, b NUMBER)");
    run("INSERT INTO t VALUES (1, 'x', NULL)");
    struct Case {
        const char* sql;
        int code;
    } cases[] = {
        {"ALTER TABLE t MODIFY a NOT NULL", 1442},
        {"ALTER TABLE t MODIFY id NULL", 1451},
        {"ALTER TABLE t MODIFY b NULL", 1451},
        {"ALTER TABLE t MODIFY b NOT NULL", 2296},
        {"ALTER TABLE t MODIFY c NOT NULL", 904},
        {"ALTER TABLE t MODIFY a NUMBER", 1439},
        {"ALTER TABLE t MODIFY (b DEFAULT)", 936},
    };
    for (const Case& c : cases) EXPECT_EQ(error(c.sql).code(), c.code) << c.sql;
    // a list changes all of its columns or none
    EXPECT_EQ(error("ALTER TABLE t MODIFY (a NULL, b NULL)").code(), 1451);
    EXPECT_EQ(error("INSERT INTO t VALUES (2, NULL, 1)").code(), 1400);
    EXPECT_EQ(error("ALTER TABLE t MODIFY (b VARCHAR2(20), a NUMBER)").code(), 1439);
    EXPECT_EQ(value("SELECT data_type FROM user_tab_columns WHERE column_name = 'B'"), "NUMBER");
    // a column of NULLs takes any type
    run("ALTER TABLE t MODIFY b VARCHAR2(20)");
    EXPECT_EQ(value("SELECT data_type || data_length FROM user_tab_columns WHERE column_name = 'B'"), "VARCHAR220");
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
