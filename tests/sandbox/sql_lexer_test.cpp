// The lexer's words and string literals, and the cheap test for a rare word before tokenizing.
#include <gtest/gtest.h>

#include "oracle/drivers/sandbox/sql/sql_lexer.h"

namespace tvx::oracle::sandbox::test {
namespace {

TEST(SqlLexer, WordsAndStringLiterals)
{
    struct Case {
        const char* sql;
        TokenKind kind;  // of the first token
        const char* text;
        size_t end;
        long unterminated;
    };
    const Case cases[] = {
        {"select", TokenKind::Word, "SELECT", 6, -1},
        {"a_$#9 x", TokenKind::Word, "A_$#9", 5, -1},
        {"имя_x", TokenKind::Word, "ИМЯ_X", 8, -1},  // Cyrillic upper-cased too
        {"'it''s' x", TokenKind::String, "it's", 7, -1},
        {"''''", TokenKind::String, "'", 4, -1},
        {"'a''", TokenKind::String, "a'", 4, 0},
        {"'open", TokenKind::String, "open", 5, 0},
        {"'два ''слова'''", TokenKind::String, "два 'слова'", 23, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        TokenList tl = tokenize(c.sql);
        ASSERT_FALSE(tl.tokens.empty());
        EXPECT_EQ(tl.tokens[0].kind, c.kind);
        EXPECT_EQ(tl.tokens[0].text, c.text);
        EXPECT_EQ(tl.tokens[0].end, c.end);
        EXPECT_EQ(tl.unterminated, c.unterminated);
    }
}

TEST(SqlLexer, ContainsNoCase)
{
    struct Case {
        const char* text;
        const char* word;
        bool found;
    };
    const Case cases[] = {
        {"insert into t values (1) returning id into :x", "RETURN", true},
        {"INSERT INTO t VALUES (1) Log Errors", "ERRORS", true},
        {"insert into t values (1, 'name 1')", "RETURN", false},
        {"rrrrreturn", "RETURN", true},
        {"retur", "RETURN", false},
        {"", "ERRORS", false},
        {"xerrors", "ERRORS", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.word);
        EXPECT_EQ(containsNoCase(c.text, c.word), c.found);
    }
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
