#include "oracle/drivers/sandbox/sql/sql_lexer.h"

namespace tvx::oracle::sandbox {
namespace {

bool isWordStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80; }
bool isWordChar(unsigned char c) { return isWordStart(c) || (c >= '0' && c <= '9') || c == '$' || c == '#'; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string upperAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string upperName(std::string s)
{
    s = upperAscii(std::move(s));
    // Cyrillic in UTF-8: а..п D0 B0..BF -> D0 90..9F, р..я D1 80..8F -> D0 A0..AF, ѐ..џ D1 90..9F -> D0 80..8F
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]);
        if (a == 0xD0 && b >= 0xB0 && b <= 0xBF) {
            s[i + 1] = static_cast<char>(b - 0x20);
        } else if (a == 0xD1 && b >= 0x80 && b <= 0x8F) {
            s[i] = static_cast<char>(0xD0);
            s[i + 1] = static_cast<char>(b + 0x20);
        } else if (a == 0xD1 && b >= 0x90 && b <= 0x9F) {
            s[i] = static_cast<char>(0xD0);
            s[i + 1] = static_cast<char>(b - 0x10);
        }
        if (a >= 0xC0) ++i;
    }
    return s;
}

bool iequals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

bool containsNoCase(std::string_view text, std::string_view upperWord)
{
    if (upperWord.empty()) return true;
    const char first = upperWord[0];
    const char lower = first >= 'A' && first <= 'Z' ? static_cast<char>(first + 32) : first;
    // the first letter found by memchr in each case, the rest compared there
    for (char c : {first, lower})
        for (size_t at = text.find(c); at != std::string_view::npos && at + upperWord.size() <= text.size(); at = text.find(c, at + 1))
            if (iequals(text.substr(at, upperWord.size()), upperWord)) return true;
    return false;
}

int charOffset(std::string_view text, size_t byteOffset)
{
    if (byteOffset > text.size()) byteOffset = text.size();
    int n = 0;
    for (size_t i = 0; i < byteOffset; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++n;
    return n;
}

TokenList tokenize(std::string_view s)
{
    TokenList out;
    out.tokens.reserve(s.size() / 4 + 4);
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c <= ' ') { ++i; continue; }
        if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            size_t e = s.find("*/", i + 2);
            i = e == std::string_view::npos ? n : e + 2;
            continue;
        }
        Token t;
        t.begin = i;
        // N'...' and NQ'...' are national literals: the text is what the quotes hold.
        if ((c == 'n' || c == 'N') && i + 1 < n &&
            (s[i + 1] == '\'' || ((s[i + 1] == 'q' || s[i + 1] == 'Q') && i + 2 < n && s[i + 2] == '\'')))
            c = static_cast<unsigned char>(s[++i]);
        if ((c == 'q' || c == 'Q') && i + 2 < n && s[i + 1] == '\'') {
            // q'[...]' quoting
            char open = s[i + 2], close = open;
            if (open == '[') close = ']';
            else if (open == '(') close = ')';
            else if (open == '{') close = '}';
            else if (open == '<') close = '>';
            size_t j = i + 3;
            while (j + 1 < n && !(s[j] == close && s[j + 1] == '\'')) ++j;
            t.kind = TokenKind::String;
            if (j + 1 >= n) { out.unterminated = static_cast<long>(i); t.text = std::string(s.substr(i + 3)); i = n; }
            else { t.text = std::string(s.substr(i + 3, j - i - 3)); i = j + 2; }
        } else if (isWordStart(c)) {
            size_t j = i + 1;
            bool ascii = c < 0x80;
            for (; j < n && isWordChar(static_cast<unsigned char>(s[j])); ++j) ascii = ascii && static_cast<unsigned char>(s[j]) < 0x80;
            t.kind = TokenKind::Word;
            t.text.assign(s.substr(i, j - i));
            if (ascii) {
                for (char& ch : t.text)
                    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
            } else {
                t.text = upperName(std::move(t.text));
            }
            i = j;
        } else if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(static_cast<unsigned char>(s[i + 1])))) {
            size_t j = i;
            while (j < n && isDigit(static_cast<unsigned char>(s[j]))) ++j;
            // "1..5" is a range, not a number with a point
            if (j < n && s[j] == '.' && !(j + 1 < n && s[j + 1] == '.')) {
                ++j;
                while (j < n && isDigit(static_cast<unsigned char>(s[j]))) ++j;
            }
            if (j < n && (s[j] == 'e' || s[j] == 'E')) {
                size_t k = j + 1;
                if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
                if (k < n && isDigit(static_cast<unsigned char>(s[k]))) {
                    j = k;
                    while (j < n && isDigit(static_cast<unsigned char>(s[j]))) ++j;
                }
            }
            t.kind = TokenKind::Number;
            t.text = std::string(s.substr(i, j - i));
            i = j;
        } else if (c == '\'') {
            std::string v;
            size_t j = i + 1;
            bool closed = false;
            while (j < n) {
                size_t quote = s.find('\'', j);
                v.append(s.substr(j, quote == std::string_view::npos ? n - j : quote - j));
                if (quote == std::string_view::npos) { j = n; break; }
                j = quote;
                if (j + 1 < n && s[j + 1] == '\'') { v += '\''; j += 2; continue; }
                closed = true;
                ++j;
                break;
            }
            if (!closed) out.unterminated = static_cast<long>(i);
            t.kind = TokenKind::String;
            t.text = std::move(v);
            i = j;
        } else if (c == '"') {
            size_t e = s.find('"', i + 1);
            t.kind = TokenKind::QuotedName;
            if (e == std::string_view::npos) { out.unterminated = static_cast<long>(i); t.text = std::string(s.substr(i + 1)); i = n; }
            else { t.text = std::string(s.substr(i + 1, e - i - 1)); i = e + 1; }
        } else if (c == ':' && i + 1 < n && (isWordChar(static_cast<unsigned char>(s[i + 1])))) {
            size_t j = i + 1;
            while (j < n && isWordChar(static_cast<unsigned char>(s[j]))) ++j;
            t.kind = TokenKind::Bind;
            t.text = upperAscii(std::string(s.substr(i + 1, j - i - 1)));
            i = j;
        } else {
            static const char* const two[] = {"||", ":=", "<=", ">=", "<>", "!=", "^=", "=>", "..", "**"};
            t.kind = TokenKind::Symbol;
            size_t len = 1;
            for (const char* op : two)
                if (i + 1 < n && s[i] == op[0] && s[i + 1] == op[1]) { len = 2; break; }
            t.text = std::string(s.substr(i, len));
            i += len;
        }
        t.end = i;
        out.tokens.push_back(std::move(t));
    }
    Token end;
    end.kind = TokenKind::End;
    end.begin = end.end = n;
    out.tokens.push_back(end);
    return out;
}

}  // namespace tvx::oracle::sandbox
