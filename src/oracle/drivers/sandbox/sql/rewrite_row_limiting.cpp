// OFFSET n ROWS / FETCH FIRST | NEXT n [PERCENT] ROWS ONLY | WITH TIES: SQLite's LIMIT and OFFSET.
// A percentage or ties make the LIMIT a subquery over the same query block: the rows it has, or
// those ranked within the first n by the ORDER BY keys.
#include <cstdlib>

#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"
#include "oracle/drivers/sandbox/sql/sql_translator.h"

namespace tvx::oracle::sandbox {
namespace {

bool isRows(const Rewrite& r, size_t i) { return r.isWord(i, "ROW") || r.isWord(i, "ROWS"); }

// The count of OFFSET or FETCH FIRST: a number, a bind variable or a parenthesised expression.
size_t countEnd(const Rewrite& r, size_t i)
{
    if (r.isSym(i, "(")) return r.closeParen(i) + 1;
    return i + 1;
}

// One past the expression of the select item [b, e): before its alias, if it has one.
size_t itemExpressionEnd(const Rewrite& r, size_t b, size_t e)
{
    if (e - b < 2 || !r.isName(e - 1)) return e;
    if (r.isWord(e - 2, "AS")) return e - 2;
    bool operand = r.isName(e - 2) || r.isSym(e - 2, ")") || r.toks[e - 2].kind == TokenKind::Number ||
                   r.toks[e - 2].kind == TokenKind::String;
    return operand ? e - 1 : e;
}

// The select list of block q.
std::vector<std::pair<size_t, size_t>> selectItems(const Rewrite& r, const QueryBlock& q)
{
    size_t first = q.select + 1;
    if (r.isWord(first, "DISTINCT") || r.isWord(first, "UNIQUE") || r.isWord(first, "ALL")) ++first;
    return splitTopLevel(r, first, q.from, ",");
}

// The ORDER BY keys of block q as a window's; `single` gives a key of one token (a position or
// a name), which a window cannot take as it stands.
template <class Single>
std::string keysAsWindow(const Rewrite& r, const QueryBlock& q, Single single)
{
    std::string keys;
    for (auto [b, e] : splitTopLevel(r, q.orderBy + 2, q.clauseEnd(q.orderBy), ",")) {
        size_t exprEnd = findTopLevel(r, b, e, {"ASC", "DESC", "NULLS"});
        std::string expr = exprEnd == b + 1 ? single(b) : r.text(b, exprEnd);
        keys += (keys.empty() ? "" : " , ") + expr + " " + r.text(exprEnd, e);
    }
    return keys;
}

// Positions and aliases of the select list become the items' expressions.
std::string windowOrder(const Rewrite& r, const QueryBlock& q)
{
    auto items = selectItems(r, q);
    return keysAsWindow(r, q, [&](size_t b) {
        std::string expr = r.toks[b].out;
        if (r.toks[b].kind == TokenKind::Number) {
            size_t at = static_cast<size_t>(std::atol(r.toks[b].out.c_str()));
            if (at >= 1 && at <= items.size()) expr = r.text(items[at - 1].first, itemExpressionEnd(r, items[at - 1].first, items[at - 1].second));
        } else if (r.isName(b)) {
            for (auto [ib, ie] : items) {
                size_t ee = itemExpressionEnd(r, ib, ie);
                if (ee != ie && r.nameAt(ie - 1) == r.nameAt(b)) expr = r.text(ib, ee);
            }
        }
        return expr;
    });
}

// The first SELECT of the set operation whose last branch is q: the earliest at q's depth
// inside the same parentheses.
size_t compoundStart(const Rewrite& r, const QueryBlock& q)
{
    std::vector<int> d = tokenDepths(r);
    size_t first = q.select;
    for (size_t k = q.select; k-- > 0 && d[k] >= d[q.select];)
        if (d[k] == d[q.select] && r.isWord(k, "SELECT")) first = k;
    return first;
}

// The ORDER BY keys of a set operation as a window's over its rows: a position becomes the name
// of that column of the first branch (its label or its column's name).
std::string compoundOrder(const Rewrite& r, const QueryBlock& first, const QueryBlock& q, size_t fetch)
{
    auto items = selectItems(r, first);
    return keysAsWindow(r, q, [&](size_t b) {
        if (r.toks[b].kind != TokenKind::Number) return r.toks[b].out;
        size_t at = static_cast<size_t>(std::atol(r.toks[b].out.c_str()));
        size_t last = at >= 1 && at <= items.size() ? items[at - 1].second - 1 : kNone;
        if (last == kNone || !r.isName(last))
            failAt(r, fetch, 3001,
                   "unimplemented feature: WITH TIES after a set operator ordered by an unnamed column is not supported by the "
                   "sandbox database");
        return r.toks[last].out;
    });
}

// The LIMIT of FETCH ... n [PERCENT] ROWS WITH TIES | ONLY at `fetch` in its query block, or
// in the set operation it ends.
std::string limitOf(const Rewrite& r, size_t fetch, const std::string& count, const std::string& offset, bool percent, bool ties)
{
    QueryBlock q = findQueryBlock(r, fetch);
    if (q.select == kNone || q.from == kNone)
        failAt(r, fetch, 3001,
               "unimplemented feature: FETCH ... PERCENT or WITH TIES here is not supported by the sandbox database; "
               "limit the rows of a subquery");
    bool compound = inSetOperation(r, q);
    size_t bodyEnd = q.orderBy != kNone ? q.orderBy : q.tail;
    size_t start = compound ? compoundStart(r, q) : q.select;
    std::string rows = "( " + r.text(start, bodyEnd) + " )";
    std::string limit = count;
    if (percent) limit = "( SELECT CAST ( ceil ( count(*) * ( " + count + " ) / 100 ) AS INTEGER ) FROM " + rows + " )";
    if (!ties || q.orderBy == kNone) return limit;
    std::string skipped = offset.empty() ? "0" : "( " + offset + " )";
    std::string ranked = compound ? "FROM " + rows : r.text(q.from, bodyEnd);
    std::string order = compound ? compoundOrder(r, findQueryBlock(r, start), q, fetch) : windowOrder(r, q);
    return "( SELECT count(*) - " + skipped + " FROM ( SELECT RANK() OVER ( ORDER BY " + order + " ) AS \"SBX_RANK\" " + ranked +
           " ) WHERE \"SBX_RANK\" <= " + skipped + " + " + limit + " )";
}

}  // namespace

void rewriteRowLimiting(Rewrite& r)
{
    for (size_t i = 0; i < r.toks.size(); ++i) {
        bool offset = r.isWord(i, "OFFSET") && i + 2 < r.toks.size() && isRows(r, countEnd(r, i + 1));
        bool fetch = r.isWord(i, "FETCH") && (r.isWord(i + 1, "FIRST") || r.isWord(i + 1, "NEXT"));
        if (!offset && !fetch) continue;
        std::string offsetText, limitText = "-1";
        size_t k = i;
        if (offset) {
            size_t e = countEnd(r, k + 1);
            offsetText = r.text(k + 1, e);
            k = e + 1;
        }
        if (r.isWord(k, "FETCH") && (r.isWord(k + 1, "FIRST") || r.isWord(k + 1, "NEXT"))) {
            k += 2;
            size_t e = isRows(r, k) ? k : countEnd(r, k);
            limitText = e == k ? "1" : r.text(k, e);
            bool percent = r.isWord(e, "PERCENT");
            if (percent) ++e;
            bool ties = isRows(r, e) && r.isWord(e + 1, "WITH") && r.isWord(e + 2, "TIES");
            if (!isRows(r, e) || !(ties || r.isWord(e + 1, "ONLY")))
                throw TranslationError{933, "SQL command not properly ended", r.toks[std::min(e, r.toks.size() - 1)].origin};
            if (percent || ties) limitText = limitOf(r, i, limitText, offsetText, percent, ties);
            k = e + (ties ? 3 : 2);
        }
        std::string out = "LIMIT " + limitText + (offsetText.empty() ? "" : " OFFSET " + offsetText);
        // as tokens: the rules after this one rewrite the subqueries of a computed LIMIT too
        replaceTokens(r, i, k, TokenBuilder(r.toks[i].origin).sql(out).toks);
    }
}

}  // namespace tvx::oracle::sandbox
