// Character, number and statistics functions of Oracle's SQL, and the TRIM and CAST forms.
#include "sandbox_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class CharacterFunctionsTest : public SandboxTest {};

TEST_F(CharacterFunctionsTest, AnswerAsOracleDoes)
{
    struct Case {
        const char* expr;
        const char* expected;  // "" for NULL
    };
    const Case cases[] = {
        {"UPPER('привет, straße')", "ПРИВЕТ, STRAßE"},
        {"LOWER('ПРИВЕТ Мир')", "привет мир"},
        {"INITCAP('иван петров-водкин o''neil')", "Иван Петров-Водкин O'Neil"},
        {"NLS_UPPER('ёж', 'NLS_SORT = XRUSSIAN')", "ЁЖ"},
        {"ASCII('A')", "65"},
        {"ASCII('Ж')", "1046"},
        {"REVERSE('abcЖ')", "Жcba"},
        {"LENGTHB('Привет')", "12"},
        {"UNISTR('\\0041\\0416\\\\')", "AЖ\\"},
        {"ASCIISTR('AЖ\\')", "A\\0416\\005C"},
        {"BITAND(12, 10)", "8"},
        {"REMAINDER(11, 4)", "-1"},
        {"REMAINDER(10, 4)", "2"},
        {"WIDTH_BUCKET(5, 0, 10, 5)", "3"},
        {"WIDTH_BUCKET(-1, 0, 10, 5)", "0"},
        {"WIDTH_BUCKET(10, 0, 10, 5)", "6"},
        {"ORA_HASH('abc', 0)", "0"},
        {"LENGTH(SYS_GUID())", "32"},
        {"DBTIMEZONE", "+00:00"},
        {"TRIM(LEADING '0' FROM '00120')", "120"},
        {"TRIM(TRAILING '0' FROM '00120')", "0012"},
        {"TRIM(BOTH 'x' FROM 'xxaxx')", "a"},
        {"TRIM('x' FROM 'xax')", "a"},
        {"TRIM(LEADING FROM '  a  ') || '|'", "a  |"},
        {"TRIM('  a  ')", "a"},
        {"TO_CHAR(CAST(DATE '2024-01-02' AS TIMESTAMP), 'YYYY-MM-DD HH24:MI:SS.FF3')", "2024-01-02 00:00:00.000"},
        {"TO_CHAR(CAST(TIMESTAMP '2024-01-02 10:11:12.5' AS DATE), 'YYYY-MM-DD HH24:MI:SS')", "2024-01-02 10:11:12"},
        {"CAST('12' AS NUMBER) + 1", "13"},
        {"TO_NUMBER('1.234,5', '9G999D9', 'NLS_NUMERIC_CHARACTERS = '',.''')", "1234.5"},
        {"TO_NUMBER('1 234,5', '9G999D9', 'nls_numeric_characters='', ''')", "1234.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(value(std::string("SELECT ") + c.expr + " FROM dual"), c.expected);
    }
    EXPECT_EQ(value("SELECT ORA_HASH('abc') FROM dual"), value("SELECT ORA_HASH('abc') FROM dual"));
    EXPECT_NE(value("SELECT SYS_GUID() FROM dual"), value("SELECT SYS_GUID() FROM dual"));
}

TEST_F(CharacterFunctionsTest, StatisticsOverGroups)
{
    run("CREATE TABLE m (g NUMBER, v NUMBER)");
    for (const char* row : {"(1, 1)", "(1, 2)", "(1, 4)", "(2, 10)", "(2, NULL)", "(3, 1)", "(3, 2)", "(3, 3)", "(3, 4)"})
        run(std::string("INSERT INTO m VALUES ") + row);
    EXPECT_EQ(rows("SELECT g, MEDIAN(v), VARIANCE(v), VAR_POP(v), STDDEV(v), STDDEV_SAMP(v) FROM m GROUP BY g ORDER BY g"),
              (Rows{{"1", "2", "2.33333333333333", "1.55555555555556", "1.52752523165195", "1.52752523165195"},
                    {"2", "10", "0", "0", "0", ""},
                    {"3", "2.5", "1.66666666666667", "1.25", "1.29099444873581", "1.29099444873581"}}));
    EXPECT_EQ(rows("SELECT MEDIAN(v) FROM m WHERE v > 100"), (Rows{{""}}));
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
