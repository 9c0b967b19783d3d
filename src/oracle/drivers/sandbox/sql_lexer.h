// A tokenizer for Oracle SQL and PL/SQL text. Tokens keep their byte range in the original text
// so that translation can map positions back to what the user wrote.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tvx::oracle::sandbox {

enum class TokenKind { Word, QuotedName, String, Number, Bind, Symbol, End };

struct Token {
    TokenKind kind = TokenKind::End;
    size_t begin = 0;  // byte offset in the text
    size_t end = 0;
    std::string text;  // Word: upper-cased; QuotedName: without quotes; String: value; others: as written

    bool is(std::string_view word) const { return kind == TokenKind::Word && text == word; }
    bool sym(std::string_view s) const { return kind == TokenKind::Symbol && text == s; }
};

// Splits the text into tokens; comments and blanks are dropped. Never throws: an unterminated
// string or quoted name runs to the end of the text (`unterminated` then tells where it began).
struct TokenList {
    std::vector<Token> tokens;
    long unterminated = -1;
};
TokenList tokenize(std::string_view text);

// Number of UTF-8 characters among the first `byteOffset` bytes of `text`.
int charOffset(std::string_view text, size_t byteOffset);

std::string upperAscii(std::string s);
bool iequals(std::string_view a, std::string_view b);

}  // namespace tvx::oracle::sandbox
