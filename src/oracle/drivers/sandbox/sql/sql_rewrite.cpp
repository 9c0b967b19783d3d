#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {

std::string Rewrite::text(size_t b, size_t e) const
{
    std::string s;
    for (size_t k = b; k < e; ++k) s += (k > b ? " " : "") + toks[k].out;
    return s;
}

namespace {

// s between two q's, each q inside doubled
std::string enclosed(const std::string& s, char q)
{
    std::string out(1, q);
    out.reserve(s.size() + 2);
    for (char c : s) {
        if (c == q) out += q;
        out += c;
    }
    return out + q;
}

}  // namespace

std::string quoteLiteral(const std::string& s) { return enclosed(s, '\''); }
std::string quoteName(const std::string& s) { return enclosed(s, '"'); }

const std::set<std::string>& sqliteOnlyKeywords()
{
    static const std::set<std::string> words = {"NOTHING", "INDEXED", "LIMIT",         "GLOB",       "MATCH",   "REGEXP",
                                                "ISNULL",  "NOTNULL", "AUTOINCREMENT", "DEFERRABLE", "DEFERRED"};
    return words;
}

size_t Rewrite::closeParen(size_t i) const
{
    int depth = 0;
    for (size_t k = i; k < toks.size(); ++k) {
        if (isSym(k, "(")) ++depth;
        else if (isSym(k, ")") && --depth == 0) return k;
    }
    return toks.size();
}

size_t Rewrite::openParen(size_t i) const
{
    int depth = 0;
    for (size_t k = i + 1; k-- > 0;) {
        if (isSym(k, ")")) ++depth;
        else if (isSym(k, "(") && --depth == 0) return k;
    }
    return 0;
}

void Rewrite::replaceWith(size_t b, size_t e, const std::string& out, const std::string& key)
{
    WTok t{TokenKind::Word, key, out, toks[b].origin, toks[e - 1].originEnd};
    toks.erase(toks.begin() + static_cast<long>(b), toks.begin() + static_cast<long>(e));
    toks.insert(toks.begin() + static_cast<long>(b), t);
}

}  // namespace tvx::oracle::sandbox
