// (SELECT ...) as a whole statement, and parenthesised branches of UNION / INTERSECT / MINUS:
// SQLite takes neither. A whole statement loses its parentheses; a branch loses them too unless
// it sorts, limits or combines its own rows, then it becomes SELECT * FROM (...).
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

bool isSetOperator(const Rewrite& r, size_t i)
{
    return r.isWord(i, "UNION") || r.isWord(i, "INTERSECT") || r.isWord(i, "MINUS") || r.isWord(i, "EXCEPT");
}

bool opensQuery(const Rewrite& r, size_t i)
{
    return r.isSym(i, "(") && (r.isWord(i + 1, "SELECT") || r.isWord(i + 1, "WITH") || r.isSym(i + 1, "("));
}

// Whether the parenthesis at `open` (closing at `close`) holds a branch of a set operation.
bool isBranch(const Rewrite& r, size_t open, size_t close)
{
    if (open == 0) return true;
    size_t prev = open - 1;
    if (r.isWord(prev, "ALL") || r.isWord(prev, "DISTINCT")) return prev > 0 && isSetOperator(r, prev - 1);
    if (isSetOperator(r, prev)) return true;
    return r.isSym(prev, "(") && isSetOperator(r, close + 1);
}

// Whether the query in (open, close) needs parentheses of its own to keep its meaning.
bool keepsOwnRows(const Rewrite& r, size_t open, size_t close)
{
    return findTopLevel(r, open + 1, close, {"ORDER", "FETCH", "OFFSET", "UNION", "INTERSECT", "MINUS", "EXCEPT"}) < close;
}

bool unwrapOnce(Rewrite& r)
{
    size_t n = r.toks.size();
    if (opensQuery(r, 0) && r.closeParen(0) == n - 1) {
        r.toks.pop_back();
        r.toks.erase(r.toks.begin());
        return true;
    }
    bool changed = false;
    for (size_t open = n; open-- > 0;) {
        if (!opensQuery(r, open)) continue;
        size_t close = r.closeParen(open);
        if (close >= r.toks.size() || !isBranch(r, open, close)) continue;
        if (keepsOwnRows(r, open, close)) {
            replaceTokens(r, open, open + 1, TokenBuilder(r.toks[open].origin).sql("SELECT * FROM (").toks);
        } else {
            r.toks.erase(r.toks.begin() + static_cast<long>(close));
            r.toks.erase(r.toks.begin() + static_cast<long>(open));
        }
        changed = true;
    }
    return changed;
}

}  // namespace

void rewriteParenthesizedQueries(Rewrite& r)
{
    bool parenthesized = r.isSym(0, "(");
    for (size_t i = 1; i + 1 < r.toks.size() && !parenthesized; ++i)
        parenthesized = isSetOperator(r, i) && (r.isSym(i - 1, ")") || r.isSym(i + 1, "(") || r.isSym(i + 2, "("));
    if (!parenthesized) return;
    for (int pass = 0; pass < 8 && unwrapOnce(r); ++pass) {
    }
}

}  // namespace tvx::oracle::sandbox
