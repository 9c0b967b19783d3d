// A scalar subquery gives one row or none; SQLite takes the first of several where Oracle fails
// with ORA-01427. Each one that may give more rows fails when its rows count more than one. An
// aggregate without GROUP BY gives one row by itself and stays as written.
#include <set>

#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

bool isOperatorBefore(const Rewrite& r, size_t p)
{
    for (const char* op : {"=", "<>", "<", ">", "<=", ">=", "+", "-", "*", "/", "||"})
        if (r.isSym(p, op)) return true;
    static const std::set<std::string> words = {"SELECT", "THEN", "ELSE", "WHEN", "WHERE", "HAVING", "AND", "OR", "NOT", "RETURN"};
    return r.toks[p].kind == TokenKind::Word && words.count(r.toks[p].key);
}

// Whether the "(" at `open` begins an argument list, a VALUES row or a select list item.
bool isCallParen(const Rewrite& r, size_t open)
{
    if (open == 0) return false;
    const WTok& w = r.toks[open - 1];
    static const std::set<std::string> notCalls = {"IN", "FROM", "JOIN", "EXISTS", "ANY", "SOME", "ALL", "AS", "INTO", "USING",
                                                   "ON", "OVER", "WHERE", "AND", "OR", "NOT", "UNION", "INTERSECT", "MINUS",
                                                   "EXCEPT", "TABLE", "PIVOT", "UNPIVOT"};
    return w.kind == TokenKind::Word && !notCalls.count(w.key);
}

// A comma at `p` separates items of a select list, an argument list or a VALUES row, not tables.
bool isItemComma(const Rewrite& r, size_t p)
{
    int depth = 0;
    for (size_t k = p; k-- > 0;) {
        if (r.isSym(k, ")")) ++depth;
        else if (r.isSym(k, "(")) {
            if (depth-- == 0) return isCallParen(r, k);
        } else if (depth == 0 && r.toks[k].kind == TokenKind::Word) {
            const std::string& w = r.toks[k].key;
            if (w == "FROM") return false;
            if (w == "SELECT" || w == "BY" || w == "SET") return true;
        }
    }
    return false;
}

bool isScalarPlace(const Rewrite& r, size_t open)
{
    if (open == 0) return false;
    size_t p = open - 1;
    if (isOperatorBefore(r, p)) return true;
    if (r.isSym(p, ",")) return isItemComma(r, p);
    if (r.isSym(p, "(")) return isCallParen(r, p);
    return false;
}

bool isAggregateCall(const Rewrite& r, size_t b, size_t e)
{
    static const std::set<std::string> aggregates = {"COUNT", "SUM", "MIN", "MAX", "AVG", "LISTAGG", "MEDIAN", "STDDEV", "VARIANCE"};
    return r.toks[b].kind == TokenKind::Word && aggregates.count(r.toks[b].key) && r.isSym(b + 1, "(") && r.closeParen(b + 1) + 1 == e;
}

// Columns that may come in several rows: one, or a row of them compared as a whole
// ((a, b) = (SELECT x, y ...), SET (a, b) = (SELECT x, y ...)).
bool needsCheck(const Rewrite& r, size_t select, size_t close)
{
    size_t from = findTopLevel(r, select + 1, close, {"FROM"});
    size_t first = select + 1;
    if (r.isWord(first, "DISTINCT") || r.isWord(first, "ALL")) ++first;
    auto items = splitTopLevel(r, first, from, ",");
    if (items.empty() || r.isSym(first, "*") || r.isSym(from - 1, "*")) return false;
    if (findTopLevel(r, select + 1, close, {"UNION", "INTERSECT", "MINUS", "EXCEPT"}) < close) return true;
    if (findTopLevel(r, from, close, {"GROUP"}) < close) return true;
    for (auto [b, e] : items)
        if (!isAggregateCall(r, b, e)) return true;
    return false;
}

size_t columnCount(const Rewrite& r, size_t select, size_t close)
{
    size_t from = findTopLevel(r, select + 1, close, {"FROM"});
    return splitTopLevel(r, select + 1, from, ",").size();
}

}  // namespace

void rewriteScalarSubqueries(Rewrite& r)
{
    for (size_t i = r.toks.size(); i-- > 0;) {
        if (!r.isSym(i, "(") || !r.isWord(i + 1, "SELECT") || !isScalarPlace(r, i)) continue;
        size_t close = r.closeParen(i);
        if (close >= r.toks.size() || !needsCheck(r, i + 1, close)) continue;
        TokenBuilder t(r.toks[i].origin);
        // the columns themselves are selected, so that they keep their declared types
        if (columnCount(r, i + 1, close) == 1) t.sql("( WITH sbx_s ( sbx_v ) AS (").copy(r, i + 1, close).sql(") SELECT sbx_v FROM sbx_s WHERE");
        else t.sql("( WITH sbx_s AS (").copy(r, i + 1, close).sql(") SELECT * FROM sbx_s WHERE");
        t.sql("( SELECT count(*) FROM sbx_s ) < 2 OR SBX_RAISE ( 1427 , 'single-row subquery returns more than one row' ) )");
        replaceTokens(r, i, close + 1, t.toks);
    }
}

}  // namespace tvx::oracle::sandbox
