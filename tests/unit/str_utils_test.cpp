#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/vx_str_utils.h"

using namespace tvx;

namespace {

TEST(Utf8Helpers, CountAndCutByCharacters) {
    EXPECT_EQ(Utf8Length(""), 0u);
    EXPECT_EQ(Utf8Length("Привет, мир"), 11u);
    EXPECT_EQ(Utf8ByteOffset("Привет", 2), 4u);
    EXPECT_EQ(Utf8ByteOffset("Привет", 99), std::string("Привет").size());
    EXPECT_EQ(Utf8Left("Привет", 3), "При");
    EXPECT_EQ(Utf8Left("ab", 5), "ab");
    EXPECT_EQ(Utf8Mid("Привет", 2, 2), "ив");
    EXPECT_EQ(Utf8Mid("Привет", 4), "ет");
    EXPECT_EQ(Utf8Mid("abc", 5), "");
}

TEST(Utf8Helpers, TrimAndCase) {
    EXPECT_EQ(Trim(std::string("\t a b \0\r\n", 9)), "a b");
    EXPECT_EQ(TrimLeft("  a  "), "a  ");
    EXPECT_EQ(TrimRight("  a  "), "  a");
    EXPECT_EQ(Trim(" Ж "), "Ж");  // bytes of Cyrillic letters are not blanks
    EXPECT_EQ(UpperAscii("select ё from Dual"), "SELECT ё FROM DUAL");
    EXPECT_TRUE(EqualsIgnoreCase("SerVerOut", "SERVEROUT"));
    EXPECT_FALSE(EqualsIgnoreCase("ё", "Ё"));
    EXPECT_FALSE(EqualsIgnoreCase("SET", "SETS"));
}

struct ExtractWordCase {
    int n;
    const char* s;
    const char* delimiters;
    const char* expected;
};

TEST(ExtractWord, CutsAtEverySingleDelimiter) {
    const ExtractWordCase cases[] = {
        {2, "SET ECHO ON", " ", "ECHO"},
        {3, "A  B", " ", "B"},
        {2, "A  B", " ", ""},
        {3, "A B", " ", ""},
        {1, "", " ", ""},
        {2, "SET", " ", ""},
        {2, "SET ", " ", ""},
        {1, " X", " ", ""},
        {2, " X", " ", "X"},
        {1, "SET", " ", "SET"},
        {0, "A B", " ", ""},
        {3, "a,b;c", ",;", "c"},
        {2, "ПРИВЕТ МИР", " ", "МИР"},
        {2, "a№b№c", "№", "b"},
        {4, "a№b№c", "№", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.s) + " #" + std::to_string(c.n));
        EXPECT_EQ(ExtractWord(c.n, c.s, c.delimiters), c.expected);
    }
}

TEST(ExtractWord, ReachesWord255) {
    std::string s;
    for (int i = 1; i <= 300; ++i) s += "w" + std::to_string(i) + " ";
    EXPECT_EQ(ExtractWord(255, s), "w255");
    EXPECT_EQ(ExtractWord(301, s), "");
    EXPECT_EQ(ExtractWord(302, s), "");
}

TEST(WordStart, CountsCharactersAfterSpaces) {
    struct Case {
        const char* s;
        int n;
        int expected;
    } const cases[] = {
        {"EXEC P", 2, 6}, {"EXEC", 2, 5}, {"A B C", 3, 5}, {"A B C", 1, 6},
        {"A B C", 0, 6},  {"A  B", 3, 4}, {"ИМЯ Б", 2, 5}, {"", 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.s) + " #" + std::to_string(c.n));
        EXPECT_EQ(WordStart(c.s, c.n), c.expected);
    }
}

TEST(Words, CountSpacesJoinWordsCountSegments) {
    EXPECT_EQ(CountSpaces("A  B "), 3);
    EXPECT_EQ(CountSpaces("A\tB"), 0);

    EXPECT_EQ(JoinWords("CREATE OR REPLACE VIEW", {2, 3}), "OR REPLACE");
    EXPECT_EQ(JoinWords("CREATE OR REPLACE VIEW", {5, 2}), "OR");
    EXPECT_EQ(JoinWords("CREATE OR REPLACE VIEW", {2, 5}), "OR ");  // only leading blanks go
    EXPECT_EQ(JoinWords("CREATE OR REPLACE VIEW", {}), "");

    EXPECT_EQ(CountSegments("", "\t"), 0);
    EXPECT_EQ(CountSegments("abc", "\t"), 1);
    EXPECT_EQ(CountSegments("a,b,", ","), 3);
    EXPECT_EQ(CountSegments(InsertBreaks("abcdef", 3), "\t"), 3);
    EXPECT_EQ(CountSegments("а№б", "№"), 2);
}

struct TextUntilCase {
    const char* s;
    std::vector<std::string> delimiters;
    int from;
    const char* expected;
};

TEST(TextUntil, TakesTextUpToNearestDelimiter) {
    const TextUntilCase cases[] = {
        {"CREATE TABLE T (A NUMBER)", {"(", " ON"}, 14, "T"},
        {"CREATE TABLE T", {"(", " ON"}, 14, ""},
        {"CREATE INDEX I ON T(A)", {"(", " ON"}, 14, "I"},
        {"DROP FUNCTION F", {";", "/", "eostr"}, 15, "F"},
        {"DROP FUNCTION F;", {";", "/", "eostr"}, 15, "F"},
        {"A(B C(", {"("}, 3, "B C"},   // a delimiter before the start does not count
        {"ИМЯ ТАБЛИЦА (", {"("}, 5, "ТАБЛИЦА"},
        {"AB", {"eostr"}, 5, ""},
        {"AB", {"", "eostr"}, 1, "AB"},  // an empty entry is never found
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.s) + " from " + std::to_string(c.from));
        EXPECT_EQ(TextUntil(c.s, c.delimiters, c.from), c.expected);
    }
}

TEST(ValueAfter, TakesTextAfterFirstKey) {
    const struct {
        const char* s;
        const char* key;
        std::vector<std::string> delimiters;
        const char* expected;
    } cases[] = {
        {"DEFINE X = 10", "=", {}, "10"},
        {"DEFINE X = a = b ", "=", {}, "a = b"},
        {"DEFINE X", "=", {}, ""},
        {"USER/PW@DB", "/", {"@"}, "PW"},
        {"K=V;W", "=", {";", "W"}, "V"},
        {"K=", "=", {";"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(ValueAfter(c.s, c.key, c.delimiters), c.expected);
    }
}

TEST(Padding, PadRightAndInsertBreaksCountCharacters) {
    EXPECT_EQ(PadRight("ab", 4), "ab  ");
    EXPECT_EQ(PadRight("abcd", 2), "abcd");
    EXPECT_EQ(PadRight("Имя", 5), "Имя  ");
    EXPECT_EQ(PadRight("", 0), "");

    EXPECT_EQ(InsertBreaks("abcdef", 3), "abc\tdef\t");
    EXPECT_EQ(InsertBreaks("abcdefg", 3), "abc\tdef\tg");
    EXPECT_EQ(InsertBreaks("ab", 3), "ab");
    EXPECT_EQ(InsertBreaks("", 3), "");
    EXPECT_EQ(InsertBreaks("ЖЖЖЖЖ", 2), "ЖЖ\tЖЖ\tЖ");
}

TEST(Characters, CollapseSpacesAndDeleteChars) {
    EXPECT_EQ(CollapseSpaces("  a   b  "), "a b");
    EXPECT_EQ(CollapseSpaces("a\t\tb"), "a\t\tb");
    EXPECT_EQ(CollapseSpaces("a \t b"), "a \t b");
    EXPECT_EQ(CollapseSpaces(""), "");

    EXPECT_EQ(DeleteChars("\"SCOTT\".\"EMP\"", "\""), "SCOTT.EMP");
    EXPECT_EQ(DeleteChars("«Имя»", "«»"), "Имя");
}

TEST(StripLineComments, RemovesCommentsLineByLine) {
    struct Case {
        const char* line;
        bool inBlockBefore;
        const char* expected;
        bool inBlockAfter;
    } const cases[] = {
        {"select 1 -- c", false, "select 1 ", false},
        {"select '--x' from t", false, "select '--x' from t", false},
        {"x '/*' y", false, "x '/*' y", false},
        {"a /* b */ c", false, "a  c", false},
        {"a /* b */", false, "a ", false},
        {"a /* b", false, "a ", true},
        {"still comment -- '", true, "", true},
        {"end */ x", true, " x", false},
        {"*/ a -- b", true, " a ", false},
        {"'it''s' -- c", false, "'it''s' ", false},
        {"a - b / c", false, "a - b / c", false},
        {"/*+ hint */ x", false, " x", false},
        {"a /* 1 */ b /* 2", false, "a  b ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        bool inBlock = c.inBlockBefore;
        EXPECT_EQ(StripLineComments(c.line, inBlock), c.expected);
        EXPECT_EQ(inBlock, c.inBlockAfter);
    }
}

TEST(StripLineComments, QuoteFlagDoesNotCarryToNextLine) {
    bool inBlock = false;
    EXPECT_EQ(StripLineComments("select 'open", inBlock), "select 'open");
    EXPECT_EQ(StripLineComments("x -- c", inBlock), "x ");
    EXPECT_FALSE(inBlock);
}

TEST(RemoveComments, ThreeStateScan) {
    struct Case {
        const char* s;
        bool keepHints;
        const char* expected;
    } const cases[] = {
        {"select 1 /* c */ from dual", false, "select 1  from dual"},
        {"select /*+ index(t) */ * from t", true, "select /*+ index(t) */ * from t"},
        {"select /*+ index(t) */ * from t", false, "select  * from t"},
        {"select 1 -- c\r\nfrom dual", false, "select 1 from dual"},
        {"select 1 -- c\nfrom dual", false, "select 1"},  // only CR LF ends a line comment
        {"--+ hint\r\nselect", true, "--+ hint\r\nselect"},
        {"select '--not' from t", false, "select '--not' from t"},
        {"select '/*x*/' from t", false, "select '/*x*/' from t"},
        {"  a /* open", false, "a"},
        {"a/**/b", false, "ab"},
        {"x -- y", true, "x"},
        {"'a' /* c */ 'b'", false, "'a'  'b'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(RemoveComments(c.s, c.keepHints), c.expected);
    }
}

TEST(StripFinalSemicolon, DropsSemicolonFollowedOnlyByComments) {
    struct Case {
        const char* s;
        const char* expected;
    } const cases[] = {
        {"select 1 from dual; -- done", "select 1 from dual -- done"},
        {"select 1 from dual; /*+ x */", "select 1 from dual; /*+ x */"},
        {"select 1 from dual; /*+ x */  \r\n", "select 1 from dual; /*+ x */"},
        {"select 1 from dual;  \r\n", "select 1 from dual"},
        {"select 1 from dual  ", "select 1 from dual"},
        {"begin null; end;", "begin null; end"},
        {"select ';' x from dual", "select ';' x from dual"},
        {"a; /* c */  ", "a /* c */"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(StripFinalSemicolon(c.s), c.expected);
    }
}

TEST(SubstitutionNames, FindsNamesAfterAmpersands) {
    struct Case {
        const char* s;
        std::vector<std::string> expected;
    } const cases[] = {
        {"select * from emp where dname = '&DEPT' and empno = &X.", {"DEPT", "X."}},
        {"&A and &B", {"B"}},  // position 1 starts no name
        {"x = &&A", {"&A"}},
        {"a &X.Y b", {"X."}},
        {"a &X,b &Y", {"X,b", "Y"}},
        {"a &X\r\nb c", {"X\r\nb"}},
        {"a &X -- &Y", {"X"}},
        {"a /*+ &H */ b", {"H"}},
        {"a /* &H */ b", {}},
        {"a &ИМЯ b", {"ИМЯ"}},
        {"a &X &X", {"X", "X"}},
        {"a & b", {""}},
        {"no names", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(SubstitutionNames(c.s), c.expected);
    }
}

TEST(RowsText, RussianPluralOfRows) {
    struct Case {
        long long n;
        const char* expected;
    } const cases[] = {
        {0, "0 строк"},       {1, "1 строка"},      {2, "2 строки"},       {3, "3 строки"},
        {4, "4 строки"},      {5, "5 строк"},       {11, "11 строк"},      {12, "12 строк"},
        {14, "14 строк"},     {20, "20 строк"},     {21, "21 строка"},     {22, "22 строки"},
        {25, "25 строк"},     {101, "101 строка"},  {111, "111 строка"},   {112, "112 строки"},
        {1000, "1000 строк"}, {1234, "1234 строки"},
    };
    for (const auto& c : cases) EXPECT_EQ(RowsText(c.n), c.expected);
}

TEST(Types, CodesNamesAndDriverCodes) {
    struct Case {
        const char* name;
        int code;
    } const names[] = {
        {"number", 2}, {"Char", 97}, {"NCHAR", 97},  {"varchar", 9}, {"VARCHAR2", 1},
        {"clob", 112}, {"DATE", 0},  {"VARCHAR3", 0}, {"", 0},
    };
    for (const auto& c : names) EXPECT_EQ(TypeCode(c.name), c.code) << c.name;

    struct CodeCase {
        int code;
        const char* name;
        int driver;
    } const codes[] = {
        {1, "VARCHAR2", 5}, {2, "NUMBER", 3}, {9, "VARCHAR", 5}, {97, "CHAR", 5},
        {112, "CLOB", 112}, {0, "?", 0},      {12, "?", 12},
    };
    for (const auto& c : codes) {
        EXPECT_EQ(TypeName(c.code), c.name) << c.code;
        EXPECT_EQ(DriverTypeCode(c.code), c.driver) << c.code;
    }
}

}  // namespace
