// Input at and past Oracle's limits: a thousand columns and more, long statements, names in
// quotes and other alphabets. Each ends in Oracle's answer, never a crash or SQLite's text.
#include <algorithm>

#include "sandbox_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

using BadInputTest = SandboxTest;

TEST_F(BadInputTest, LongCreateTable)
{
    // five thousand lines: a comment, a name, a type, a named constraint and its condition
    std::string sql = "CREATE TABLE tall (\n";
    for (int i = 1; i <= 999; ++i) {
        std::string c = "c" + std::to_string(i);
        sql += (i > 1 ? ",\n" : "") + std::string("  -- column\n  ") + c + "\n  VARCHAR2(10) DEFAULT 'x'\n  CONSTRAINT tall_ck_" +
               std::to_string(i) + "\n  CHECK (" + c + " IS NOT NULL)";
    }
    sql += "\n)";
    EXPECT_GT(std::count(sql.begin(), sql.end(), '\n'), 4990);
    run(sql);
    run("INSERT INTO tall (c1) VALUES ('a')");
    EXPECT_EQ(rows("SELECT c1, c999 FROM tall"), (Rows{{"a", "x"}}));
    EXPECT_EQ(value("SELECT count(*) FROM user_constraints WHERE table_name = 'TALL'"), "999");
    EXPECT_EQ(error("INSERT INTO tall (c1) VALUES ('')").message(), "ORA-02290: check constraint (SCOTT.TALL_CK_1) violated");
}

TEST_F(BadInputTest, QuotedAndCyrillicNames)
{
    run("CREATE TABLE \"Счета 'старые'\" (\"Номер\" NUMBER(4) CONSTRAINT \"Ключ счёта\" PRIMARY KEY, "
        "сумма NUMBER(7,2) CONSTRAINT сумма_плюс CHECK (сумма > 0))");
    run("INSERT INTO \"Счета 'старые'\" VALUES (1, 10.005)");
    struct Case {
        const char* sql;
        const char* text;
    };
    const Case cases[] = {
        {"INSERT INTO \"Счета 'старые'\" VALUES (1, 5)", "ORA-00001: unique constraint (SCOTT.Ключ счёта) violated"},
        {"INSERT INTO \"Счета 'старые'\" VALUES (2, -5)", "ORA-02290: check constraint (SCOTT.СУММА_ПЛЮС) violated"},
        {"INSERT INTO \"Счета 'старые'\" (\"Номер\") VALUES (12345)",
         "ORA-01438: value larger than specified precision allowed for this column"},
    };
    for (const Case& c : cases) EXPECT_EQ(error(c.sql).message(), c.text) << c.sql;
    EXPECT_EQ(rows("SELECT \"Номер\", СУММА FROM \"Счета 'старые'\""), (Rows{{"1", "10.01"}}));
    EXPECT_EQ(rows("SELECT constraint_name, constraint_type FROM user_constraints WHERE table_name = 'Счета ''старые''' "
                   "ORDER BY 2"),
              (Rows{{"СУММА_ПЛЮС", "C"}, {"Ключ счёта", "P"}}));
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
