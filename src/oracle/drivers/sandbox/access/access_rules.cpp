#include "oracle/drivers/sandbox/access/access_rules.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace tvx::oracle::sandbox {

long shadowingQueryName(const std::vector<Token>& tokens, const std::set<std::string>& views)
{
    // name AS ( ... or name (columns) AS ( ...
    for (size_t i = 0; i + 2 < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.kind != TokenKind::Word && t.kind != TokenKind::QuotedName) continue;
        // the shape first: the name lookup is the dear part, and most words are followed by neither
        if (!tokens[i + 1].sym("(") && !tokens[i + 1].is("AS")) continue;
        if (t.is("VALUES")) continue;  // INSERT's "VALUES (": a reserved word names no query
        if (!views.count(t.kind == TokenKind::Word ? t.text : upperAscii(t.text))) continue;
        size_t j = i + 1;
        if (tokens[j].sym("(")) {
            while (j < tokens.size() && !tokens[j].sym(")")) ++j;
            ++j;
        }
        if (j + 1 < tokens.size() && tokens[j].is("AS") && tokens[j + 1].sym("(")) return static_cast<long>(i);
    }
    return -1;
}

long sqliteLevelName(const std::vector<Token>& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.kind != TokenKind::Word && t.kind != TokenKind::QuotedName) continue;
        std::string quoted;
        if (t.kind == TokenKind::QuotedName) quoted = upperAscii(t.text);
        std::string_view name = t.kind == TokenKind::Word ? std::string_view(t.text) : std::string_view(quoted);
        if (name.rfind("SQLITE_", 0) == 0 || name.rfind("PRAGMA_", 0) == 0 || name.rfind("SBX_", 0) == 0 || name == "DBSTAT" ||
            name == "FTS3TOKENIZE")
            return static_cast<long>(i);
    }
    return -1;
}

long numberOutOfRange(const std::vector<Token>& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != TokenKind::Number) continue;
        const std::string& text = tokens[i].text;
        // fewer than 120 digits and no exponent: far below the limit
        if (text.size() < 120 && text.find_first_of("eE") == std::string::npos) continue;
        double v = std::strtod(text.c_str(), nullptr);
        if (!std::isfinite(v) || std::fabs(v) >= 1e126) return static_cast<long>(i);
    }
    return -1;
}

}  // namespace tvx::oracle::sandbox
