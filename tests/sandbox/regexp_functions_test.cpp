// Oracle's REGEXP_ functions in the sandbox's SQL and PL/SQL.
#include "plsql_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class RegexpFunctionsTest : public PlsqlTest {};

TEST_F(RegexpFunctionsTest, AnswerAsOracleDoes)
{
    struct Case {
        const char* expr;
        const char* expected;  // "" for NULL
    };
    const Case cases[] = {
        {"REGEXP_REPLACE('a1b22c333', '[0-9]+', '#')", "a#b#c#"},
        {"REGEXP_REPLACE('John Smith', '(\\w+) (\\w+)', '\\2, \\1')", "Smith, John"},
        {"REGEXP_REPLACE('aaa', 'a', 'b', 2)", "abb"},
        {"REGEXP_REPLACE('aaa', 'a', 'b', 1, 2)", "aba"},
        {"REGEXP_REPLACE('abc', 'b')", "ac"},
        {"REGEXP_REPLACE('abc', 'abc')", ""},
        {"REGEXP_REPLACE('a  b   c', ' {2,}', ' ')", "a b c"},
        {"REGEXP_SUBSTR('one,two,three', '[^,]+', 1, 2)", "two"},
        {"REGEXP_SUBSTR('one,two,three', '[^,]+', 1, 4)", ""},
        {"REGEXP_SUBSTR('Привет мир', '\\S+$')", "мир"},
        {"REGEXP_SUBSTR('ab12cd', '([a-z]+)([0-9]+)', 1, 1, NULL, 2)", "12"},
        {"REGEXP_SUBSTR('abc', '^b', 2)", ""},
        {"REGEXP_SUBSTR('line1' || CHR(10) || 'line2', '^line2$', 1, 1, 'm')", "line2"},
        {"REGEXP_SUBSTR('ABC', 'b', 1, 1, 'i')", "B"},
        {"REGEXP_INSTR('abcabc', 'c', 1, 2)", "6"},
        {"REGEXP_INSTR('abcabc', 'b', 1, 1, 1)", "3"},
        {"REGEXP_INSTR('мир мир', 'ир', 3)", "6"},
        {"REGEXP_INSTR('abc', 'x')", "0"},
        {"REGEXP_COUNT('banana', 'an')", "2"},
        {"REGEXP_COUNT('A a', 'a', 1, 'i')", "2"},
        {"REGEXP_COUNT('a' || CHR(10) || 'b', 'a.b')", "0"},
        {"REGEXP_COUNT('a' || CHR(10) || 'b', 'a.b', 1, 'n')", "1"},
        {"REGEXP_COUNT('a b c', 'a b c', 1, 'x')", "0"},
        {"REGEXP_COUNT('abc', 'a b c', 1, 'x')", "1"},
        {"REGEXP_COUNT('ИВАН иван', '[а-я]+', 1, 'i')", "2"},
        {"REGEXP_SUBSTR(NULL, 'a')", ""},
        {"CASE WHEN REGEXP_LIKE('2024-01-31', '^\\d{4}-\\d{2}-\\d{2}$') THEN 'y' ELSE 'n' END", "y"},
        {"CASE WHEN REGEXP_LIKE('x', 'X') THEN 'y' ELSE 'n' END", "n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(value(std::string("SELECT ") + c.expr + " FROM dual"), c.expected);
    }
}

TEST_F(RegexpFunctionsTest, ConditionsConstraintsAndPlsql)
{
    run("CREATE TABLE people (name VARCHAR2(30), email VARCHAR2(50) CHECK (REGEXP_LIKE(email, '^[^@ ]+@[^@ ]+\\.[a-z]{2,}$', 'i')))");
    run("INSERT INTO people VALUES ('Ann', 'ann@example.com')");
    run("INSERT INTO people VALUES ('Иван', 'IVAN@Example.RU')");
    // the unnamed check is named by the system, and the error says that name
    EXPECT_EQ(error("INSERT INTO people VALUES ('Bob', 'bob at example')").message(),
              "ORA-02290: check constraint (SCOTT." +
                  value("SELECT constraint_name FROM user_constraints WHERE table_name = 'PEOPLE' AND constraint_type = 'C'") +
                  ") violated");
    EXPECT_EQ(value("SELECT constraint_name FROM user_constraints WHERE table_name = 'PEOPLE'").rfind("SYS_C", 0), 0u);
    EXPECT_EQ(rows("SELECT name FROM people WHERE REGEXP_LIKE(name, '^[а-я]', 'i')"), (Rows{{"Иван"}}));
    EXPECT_EQ(rows("SELECT name FROM people WHERE NOT REGEXP_LIKE(name, '^a', 'i')"), (Rows{{"Иван"}}));
    expectPrinted({{"BEGIN IF REGEXP_LIKE('ab12', '\\d+$') THEN DBMS_OUTPUT.PUT_LINE('digits at the end'); END IF;\n"
                    "  DBMS_OUTPUT.PUT_LINE(REGEXP_REPLACE('a-b-c', '-', '+') || REGEXP_COUNT('banana', 'a')); END;",
                    "digits at the end\na+b+c3\n"}});
}

TEST_F(RegexpFunctionsTest, BadPatternsAndArgumentsAreOracleErrors)
{
    struct Case {
        const char* expr;
        int code;
    };
    const Case cases[] = {
        {"REGEXP_REPLACE('x', '(', 'y')", 12725},
        {"REGEXP_SUBSTR('x', '[a')", 12726},
        {"REGEXP_COUNT('x', 'x', 1, 'q')", 1760},
        {"REGEXP_SUBSTR('x', 'x', 0)", 1428},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(error(std::string("SELECT ") + c.expr + " FROM dual").code(), c.code);
    }
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
