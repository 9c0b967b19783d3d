// ROWNUM: in a select list a row number of its own; in a WHERE clause ROWNUM < n, <= n, = n or
// > n (or n > ROWNUM ...) a LIMIT of the query block, or a condition that holds for every row or
// none. FOR UPDATE, which SQLite has no words for, goes; DELETE t gets its FROM.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

const char* const kUnsupported =
    "unimplemented feature: the sandbox database supports ROWNUM only in a select list and as "
    "ROWNUM < n, ROWNUM <= n, ROWNUM = n or ROWNUM > n in a WHERE clause";

constexpr long long kEveryRow = 9000000000000000000LL;  // more rows than any table holds

// The clause ROWNUM at i stands in: SELECT, WHERE, FROM, ...
std::string clauseOf(const Rewrite& r, const std::vector<int>& d, size_t i)
{
    for (size_t k = i; k-- > 0;) {
        if (d[k] < d[i]) break;
        if (d[k] != d[i] || r.toks[k].kind != TokenKind::Word) continue;
        const std::string& w = r.toks[k].key;
        if (w == "SELECT" || w == "WHERE" || w == "FROM" || w == "HAVING" || w == "BY" || w == "ON" || w == "SET" || w == "VALUES")
            return w;
    }
    return {};
}

// ROWNUM op n or n op ROWNUM at i: the tokens [b, e) of the condition, its operator as
// ROWNUM op n, and the token of n; limit == kNone when it is no such condition.
struct Condition {
    size_t b = 0, e = 0, limit = kNone;
    std::string op;
};

Condition conditionAt(const Rewrite& r, size_t i)
{
    Condition c{i, i + 3, kNone, ""};
    auto isLimit = [&](size_t k) { return k < r.toks.size() && (r.toks[k].kind == TokenKind::Number || r.toks[k].kind == TokenKind::Bind); };
    if (i + 2 < r.toks.size() && r.toks[i + 1].kind == TokenKind::Symbol && isLimit(i + 2)) {
        c.op = r.toks[i + 1].key;
        c.limit = i + 2;
    } else if (i >= 2 && r.toks[i - 1].kind == TokenKind::Symbol && isLimit(i - 2)) {
        c = {i - 2, i + 1, i - 2, r.toks[i - 1].key};
        static const std::pair<const char*, const char*> flipped[] = {{">", "<"}, {">=", "<="}, {"<", ">"}, {"<=", ">="}, {"=", "="}};
        std::string op = "?";
        for (auto [from, to] : flipped)
            if (c.op == from) op = to;
        c.op = op;
    }
    return c;
}

// The rows a constant n lets through: 0 for none, kEveryRow for all.
long long rowsFor(const Rewrite& r, size_t i, const std::string& op, const std::string& number)
{
    double n = std::strtod(number.c_str(), nullptr);
    if (!std::isfinite(n) || std::fabs(n) >= 1e126) failAt(r, i, 1426, "numeric overflow");
    n = std::clamp(n, -1.0, 9.0e18);
    long long k = op == "<"    ? static_cast<long long>(std::ceil(n)) - 1
                : op == "<="   ? static_cast<long long>(std::floor(n))
                : op == ">"    ? (n < 1 ? kEveryRow : 0)  // ROWNUM > n: no row ever gets past number 1
                : op == ">="   ? (n <= 1 ? kEveryRow : 0)
                               : (n == 1 ? 1 : 0);
    return std::max(k, 0LL);
}

// Oracle counts rows before grouping and ordering; a LIMIT would count groups or sorted rows.
// The end of the query block is returned.
size_t checkedBlockEnd(const Rewrite& r, const std::vector<int>& d, size_t i, size_t from)
{
    int depth = d[i];
    for (size_t k = i; k-- > 0;) {
        if (d[k] < depth) break;
        if (d[k] != depth || !r.isWord(k, "SELECT")) continue;
        static const std::set<std::string> aggregates = {"COUNT", "SUM", "AVG", "MIN", "MAX", "DISTINCT", "UNIQUE"};
        for (size_t j = k + 1; j < i && !(d[j] == depth && r.isWord(j, "FROM")); ++j)
            if (r.toks[j].kind == TokenKind::Word && aggregates.count(r.toks[j].key))
                failAt(r, i, 3001,
                       "unimplemented feature: ROWNUM together with " + r.toks[j].key +
                           " in one query block is not supported by the sandbox database; limit the rows in a subquery");
        break;
    }
    size_t end = from;
    for (; end < r.toks.size(); ++end) {
        if (d[end] < depth) break;
        if (d[end] != depth || r.toks[end].kind != TokenKind::Word) continue;
        const std::string& w = r.toks[end].key;
        if (w == "UNION" || w == "INTERSECT" || w == "MINUS" || w == "EXCEPT") break;
        if (w == "ORDER" || w == "GROUP")
            failAt(r, i, 3001,
                   "unimplemented feature: ROWNUM together with " + w +
                       " BY in one query block is not supported by the sandbox database; order the rows in a subquery");
    }
    return end;
}

// ROWNUM in a WHERE clause at i; the index to go on from.
size_t rownumCondition(Rewrite& r, size_t i)
{
    std::vector<int> d = tokenDepths(r);
    int depth = d[i];
    Condition c = conditionAt(r, i);
    bool above = c.op == ">" || c.op == ">=";
    if (c.limit == kNone || (c.op != "<" && c.op != "<=" && c.op != "=" && !above) ||
        (above && r.toks[c.limit].kind != TokenKind::Number))
        failAt(r, i, 3001, kUnsupported);
    const WTok& limit = r.toks[c.limit];
    std::string limitText;
    size_t o = r.toks[c.b].origin;
    if (limit.kind == TokenKind::Number) {
        long long k = rowsFor(r, i, c.op, limit.out);
        // no row, or every row: a condition that holds for none or all, which also serves a
        // block that aggregates
        if (k == 0 || k == kEveryRow) {
            replaceTokens(r, c.b, c.e, {WTok{TokenKind::Number, "", k ? "1" : "0", o, o}, WTok{TokenKind::Symbol, "=", "=", o, o},
                                        WTok{TokenKind::Number, "", "1", o, o}});
            return i;
        }
        limitText = std::to_string(k);
    } else {
        if (c.op == "=") failAt(r, i, 3001, kUnsupported);
        limitText = c.op == "<" ? "(" + limit.out + ")-1" : limit.out;
    }
    size_t end = checkedBlockEnd(r, d, i, c.e);
    // remove the condition with its AND, or the WHERE when it was the only one
    size_t rb = c.b, re = c.e;
    bool prevAnd = rb > 0 && r.isWord(rb - 1, "AND") && d[rb - 1] == depth;
    bool prevWhere = rb > 0 && r.isWord(rb - 1, "WHERE") && d[rb - 1] == depth;
    bool nextAnd = r.isWord(re, "AND") && d[re] == depth;
    if ((rb > 0 && r.isWord(rb - 1, "OR")) || r.isWord(re, "OR") || !(prevAnd || prevWhere)) failAt(r, i, 3001, kUnsupported);
    if (prevAnd) --rb;
    else if (nextAnd) ++re;
    else --rb;  // the WHERE itself
    size_t origin = r.toks[i].origin;
    std::vector<WTok> lim = {WTok{TokenKind::Word, "LIMIT", "LIMIT", origin, origin}, WTok{TokenKind::Number, "", limitText, origin, origin}};
    r.toks.insert(r.toks.begin() + static_cast<long>(end), lim.begin(), lim.end());
    r.toks.erase(r.toks.begin() + static_cast<long>(rb), r.toks.begin() + static_cast<long>(re));
    return rb > 0 ? rb - 1 : 0;
}

}  // namespace

void rewriteRownum(Rewrite& r)
{
    for (size_t i = 0; i < r.toks.size(); ++i) {
        if (!r.isWord(i, "ROWNUM") || (i > 0 && r.isSym(i - 1, "."))) continue;
        std::string clause = clauseOf(r, tokenDepths(r), i);
        if (clause == "SELECT") {
            bool direct = i > 0 && (r.isSym(i - 1, ",") || r.isWord(i - 1, "SELECT") || r.isWord(i - 1, "DISTINCT"));
            if (!direct)
                failAt(r, i, 3001, "unimplemented feature: the sandbox database supports ROWNUM in a select list only as a column of its own");
            r.toks[i].out = "ROW_NUMBER() OVER ()";
            continue;
        }
        if (clause != "WHERE") failAt(r, i, 3001, kUnsupported);
        i = rownumCondition(r, i);
    }
}

void rewriteForUpdate(Rewrite& r)
{
    int depth = 0;
    for (size_t i = 0; i < r.toks.size(); ++i) {
        if (r.isSym(i, "(")) ++depth;
        else if (r.isSym(i, ")")) --depth;
        else if (depth == 0 && r.isWord(i, "FOR") && r.isWord(i + 1, "UPDATE")) {
            r.toks.erase(r.toks.begin() + static_cast<long>(i), r.toks.end());
            return;
        }
    }
}

void rewriteDeleteWithoutFrom(Rewrite& r)
{
    if (r.isWord(0, "DELETE") && r.toks.size() > 1 && !r.isWord(1, "FROM"))
        r.toks.insert(r.toks.begin() + 1, WTok{TokenKind::Word, "FROM", "FROM", r.toks[1].origin, r.toks[1].origin});
}

}  // namespace tvx::oracle::sandbox
