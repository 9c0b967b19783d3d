// A tokenizer for Oracle SQL and PL/SQL text. Tokens keep their byte range in the original text
// so that translation can map positions back to what the user wrote.
#pragma once

#include <algorithm>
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

// Walks the tokens of one statement; reading past the end keeps giving the End token.
class TokenCursor {
public:
    TokenCursor() = default;
    explicit TokenCursor(const std::vector<Token>& tokens) : list_(&tokens) {}

    const Token& peek(size_t ahead = 0) const { return (*list_)[std::min(i_ + ahead, list_->size() - 1)]; }
    const Token& next() { return (*list_)[std::min(i_++, list_->size() - 1)]; }
    bool accept(const char* word)
    {
        if (!peek().is(word)) return false;
        ++i_;
        return true;
    }
    bool acceptSym(const char* symbol)
    {
        if (!peek().sym(symbol)) return false;
        ++i_;
        return true;
    }
    bool atEnd() const { return peek().kind == TokenKind::End; }
    size_t index() const { return i_; }
    void setIndex(size_t i) { i_ = i; }
    void skip(size_t n) { i_ += n; }

protected:
    void setTokens(const std::vector<Token>& tokens) { list_ = &tokens; }
    size_t i_ = 0;

private:
    const std::vector<Token>* list_ = nullptr;
};

// Number of UTF-8 characters among the first `byteOffset` bytes of `text`.
int charOffset(std::string_view text, size_t byteOffset);

std::string upperAscii(std::string s);
// An unquoted name as Oracle keeps it: upper case, Cyrillic letters too.
std::string upperName(std::string s);
bool iequals(std::string_view a, std::string_view b);
// Whether `text` holds `upperWord` (upper-case ASCII) in any letter case, anywhere: a cheap test
// before tokenizing a statement for a rare word.
bool containsNoCase(std::string_view text, std::string_view upperWord);

}  // namespace tvx::oracle::sandbox
