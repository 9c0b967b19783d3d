#include <set>

#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

WTok sym(const char* s, size_t at) { return WTok{TokenKind::Symbol, s, s, at, at}; }
WTok word(const char* w, size_t at) { return WTok{TokenKind::Word, w, w, at, at}; }
WTok literal(const std::string& name, size_t at) { return WTok{TokenKind::String, "", "'" + name + "'", at, at}; }

// The aliases the statement gives its tables: FROM t a, JOIN t a, UPDATE t a. Only through an
// alias does Oracle read a column's attributes.
std::set<std::string> tableAliases(const Rewrite& r)
{
    std::set<std::string> aliases;
    for (size_t i = 1; i < r.toks.size(); ++i) {
        // FROM (subquery) v
        if (r.isSym(i - 1, ")")) {
            size_t a = r.isWord(i, "AS") ? i + 1 : i;
            if (r.isName(a) && !r.isSym(a + 1, ".") && !r.isSym(a + 1, "(")) aliases.insert(r.nameAt(a));
        }
        bool table = r.isWord(i - 1, "FROM") || r.isWord(i - 1, "JOIN") || r.isWord(i - 1, "UPDATE") || r.isSym(i - 1, ",");
        if (!table || !r.isName(i)) continue;
        size_t a = i + 1;
        if (r.isSym(a, ".") && r.isName(a + 1)) a += 2;
        if (r.isWord(a, "AS")) ++a;
        if (r.isName(a) && !r.isSym(a + 1, ".") && !r.isSym(a + 1, "(")) aliases.insert(r.nameAt(a));
    }
    return aliases;
}

struct Link {
    size_t name, open = 0, close = 0;  // open/close: a method's parentheses
};

// The links .name and .name(args) from `at` on.
std::vector<Link> linksFrom(const Rewrite& r, size_t at, size_t& end)
{
    std::vector<Link> links;
    while (r.isSym(at, ".") && r.isName(at + 1)) {
        Link l{at + 1};
        at += 2;
        if (r.isSym(at, "(")) {
            l.open = at;
            l.close = r.closeParen(at);
            if (l.close >= r.toks.size()) break;
            at = l.close + 1;
        }
        links.push_back(l);
    }
    end = at;
    return links;
}

// Tokens [begin, base) are the instance; each link becomes SBX_ATTR or SBX_METHOD around it.
void wrapLinks(Rewrite& r, size_t begin, size_t base, const std::vector<Link>& links, size_t end)
{
    size_t at = r.toks[begin].origin;
    std::vector<WTok> out;
    for (auto l = links.rbegin(); l != links.rend(); ++l) {
        out.push_back(word(l->open ? "SBX_METHOD" : "SBX_ATTR", at));
        out.push_back(sym("(", at));
    }
    out.insert(out.end(), r.toks.begin() + static_cast<long>(begin), r.toks.begin() + static_cast<long>(base));
    for (const Link& l : links) {
        out.push_back(sym(",", r.toks[l.name].origin));
        out.push_back(literal(r.nameAt(l.name), r.toks[l.name].origin));
        if (l.open && l.close > l.open + 1) {
            out.push_back(sym(",", r.toks[l.open].origin));
            out.insert(out.end(), r.toks.begin() + static_cast<long>(l.open + 1), r.toks.begin() + static_cast<long>(l.close));
        }
        out.push_back(sym(")", r.toks[l.close ? l.close : l.name].origin));
    }
    r.toks.erase(r.toks.begin() + static_cast<long>(begin), r.toks.begin() + static_cast<long>(end));
    r.toks.insert(r.toks.begin() + static_cast<long>(begin), out.begin(), out.end());
}

// SET a.col.attr = value: col = SBX_SET_ATTR(a.col, 'ATTR', value).
bool setAttribute(Rewrite& r, size_t i)
{
    if (!(r.isWord(i - 1, "SET") || r.isSym(i - 1, ",")) || !r.isSym(i + 3, ".") || !r.isName(i + 4) || !r.isSym(i + 5, "="))
        return false;
    size_t end = i + 6;
    for (int depth = 0; end < r.toks.size(); ++end) {
        if (r.isSym(end, "(")) ++depth;
        else if (r.isSym(end, ")")) --depth;
        else if (depth == 0 && (r.isSym(end, ",") || r.isWord(end, "WHERE") || r.isWord(end, "RETURNING"))) break;
    }
    size_t at = r.toks[i].origin;
    std::vector<WTok> out{r.toks[i + 2], sym("=", at), word("SBX_SET_ATTR", at), sym("(", at), r.toks[i], r.toks[i + 1],
                          r.toks[i + 2], sym(",", at), literal(r.nameAt(i + 4), at), sym(",", at)};
    out.insert(out.end(), r.toks.begin() + static_cast<long>(i + 6), r.toks.begin() + static_cast<long>(end));
    out.push_back(sym(")", at));
    r.toks.erase(r.toks.begin() + static_cast<long>(i), r.toks.begin() + static_cast<long>(end));
    r.toks.insert(r.toks.begin() + static_cast<long>(i), out.begin(), out.end());
    return true;
}

// f(args).attr, type.static_method(args).attr, type(args).attr: where the call starts.
size_t callStart(const Rewrite& r, size_t close)
{
    int depth = 0;
    size_t open = close;
    for (;; --open) {
        if (r.isSym(open, ")")) ++depth;
        else if (r.isSym(open, "(") && --depth == 0) break;
        if (open == 0) return r.toks.size();
    }
    if (open == 0 || !r.isName(open - 1)) return r.toks.size();
    size_t start = open - 1;
    while (start >= 2 && r.isSym(start - 1, ".") && r.isName(start - 2)) start -= 2;
    return start;
}

// A whole item of a select list, [i, end): Oracle heads a.col.attr as COL.ATTR.
bool selectItem(const Rewrite& r, size_t i, size_t end)
{
    if (!(r.isWord(i - 1, "SELECT") || r.isWord(i - 1, "DISTINCT") || r.isSym(i - 1, ",")) ||
        !(end == r.toks.size() || r.isSym(end, ",") || r.isWord(end, "FROM") || r.isWord(end, "INTO")))
        return false;
    int depth = 0;
    for (size_t k = i; k-- > 0;) {
        if (r.isSym(k, ")")) ++depth;
        else if (r.isSym(k, "(") && depth-- == 0) return false;
        else if (depth == 0 && r.isWord(k, "SELECT")) return true;
        else if (depth == 0 && r.toks[k].kind == TokenKind::Word && !r.isWord(k, "DISTINCT") && r.isSym(k + 1, ",")) continue;
        else if (depth == 0 && (r.isWord(k, "FROM") || r.isWord(k, "WHERE") || r.isWord(k, "BY") || r.isWord(k, "SET")))
            return false;
    }
    return false;
}

}  // namespace

void rewriteObjectAccess(Rewrite& r)
{
    std::set<std::string> aliases = tableAliases(r);

    for (size_t i = 0; i < r.toks.size(); ++i) {
        size_t end = 0;
        if (r.isSym(i, ")") && r.isSym(i + 1, ".") && r.isName(i + 2)) {
            size_t start = callStart(r, i);
            if (start >= r.toks.size()) continue;
            std::vector<Link> links = linksFrom(r, i + 1, end);
            wrapLinks(r, start, i + 1, links, end);
            i = start;
            continue;
        }
        // a PL/SQL variable bound as a whole: v.method(args), v.attribute
        if (r.toks[i].kind == TokenKind::Bind && r.isSym(i + 1, ".") && r.isName(i + 2)) {
            std::vector<Link> links = linksFrom(r, i + 1, end);
            wrapLinks(r, i, i + 1, links, end);
            continue;
        }
        bool chain = r.isName(i) && !(i > 0 && r.isSym(i - 1, ".")) && aliases.count(r.nameAt(i)) && r.isSym(i + 1, ".") &&
                     r.isName(i + 2) && r.isSym(i + 3, ".") && r.isName(i + 4);
        if (!chain) continue;
        if (i > 0 && setAttribute(r, i)) continue;
        std::vector<Link> links = linksFrom(r, i + 3, end);
        if (links.empty()) continue;
        std::string label = r.nameAt(i + 2);
        bool attributes = true;
        for (const Link& l : links) {
            label += "." + r.nameAt(l.name);
            attributes &= !l.open;
        }
        bool heading = attributes && selectItem(r, i, end);
        wrapLinks(r, i, i + 3, links, end);
        if (!heading) continue;
        size_t after = i;
        for (int depth = 0; after < r.toks.size(); ++after) {
            if (r.isSym(after, "(")) ++depth;
            else if (r.isSym(after, ")") && --depth == 0) break;
        }
        size_t at = r.toks[after].originEnd;
        r.toks.insert(r.toks.begin() + static_cast<long>(after + 1), {word("AS", at), WTok{TokenKind::QuotedName, "", "\"" + label + "\"", at, at}});
    }
}

}  // namespace tvx::oracle::sandbox
