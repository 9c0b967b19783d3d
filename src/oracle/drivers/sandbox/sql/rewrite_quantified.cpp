// expr op ANY | SOME | ALL (subquery | list). A list becomes ORs or ANDs of comparisons; a
// subquery becomes a count over its rows with Oracle's three-valued answer: ANY is TRUE when a
// comparison holds, ALL is FALSE when one fails, an empty subquery makes ANY FALSE and ALL TRUE,
// and a NULL comparison otherwise leaves the answer unknown.
#include <set>

#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

bool isComparison(const Rewrite& r, size_t i)
{
    for (const char* op : {"=", "<>", "<", ">", "<=", ">="})
        if (r.isSym(i, op)) return true;
    return false;
}

// The first token of the left operand of the comparison at `op`.
size_t leftOperand(const Rewrite& r, size_t op)
{
    static const std::set<std::string> stops = {"WHERE", "AND",  "OR",   "NOT",    "WHEN",   "HAVING", "ON",
                                                "SELECT", "THEN", "ELSE", "RETURN", "CHECK",  "IF",     "WHILE"};
    int depth = 0;
    for (size_t k = op; k-- > 0;) {
        if (r.isSym(k, ")")) ++depth;
        else if (r.isSym(k, "(")) {
            if (depth-- == 0) return k + 1;
        } else if (depth == 0 && (r.isSym(k, ",") || (r.toks[k].kind == TokenKind::Word && stops.count(r.toks[k].key))))
            return k + 1;
    }
    return 0;
}

void rewriteOne(Rewrite& r, size_t op)
{
    bool all = r.isWord(op + 1, "ALL");
    size_t open = op + 2, close = r.closeParen(op + 2);
    if (close >= r.toks.size()) failAt(r, open, 907, "missing right parenthesis");
    size_t left = leftOperand(r, op);
    if (left == op) failAt(r, op, 936, "missing expression");
    TokenBuilder t(r.toks[left].origin);
    std::vector<WTok> lhs(r.toks.begin() + static_cast<long>(left), r.toks.begin() + static_cast<long>(op));
    WTok cmp = r.toks[op];
    if (r.isWord(open + 1, "SELECT") || r.isWord(open + 1, "WITH")) {
        auto test = [&] { t.sql("(").add(lhs).add({cmp}).sql("sbx_v )"); };
        t.sql("( WITH sbx_t ( sbx_v ) AS").copy(r, open, close + 1).sql("SELECT CASE WHEN");
        t.sql(all ? "min" : "max");
        test();
        t.sql(all ? "= 0 THEN 0 WHEN count" : "= 1 THEN 1 WHEN count");
        test();
        t.sql(all ? "< count(*) THEN NULL ELSE 1 END FROM sbx_t )" : "< count(*) THEN NULL ELSE 0 END FROM sbx_t )");
    } else {
        t.sql("(");
        bool first = true;
        for (auto [b, e] : splitTopLevel(r, open + 1, close, ",")) {
            if (b == e) failAt(r, b, 936, "missing expression");
            if (!first) t.sql(all ? "AND" : "OR");
            t.sql("(").add(lhs).add({cmp}).copy(r, b, e).sql(")");
            first = false;
        }
        t.sql(")");
    }
    replaceTokens(r, left, close + 1, t.toks);
}

}  // namespace

void rewriteQuantifiedComparisons(Rewrite& r)
{
    for (size_t i = 0; i + 2 < r.toks.size(); ++i) {
        if (!isComparison(r, i) || !(r.isWord(i + 1, "ANY") || r.isWord(i + 1, "SOME") || r.isWord(i + 1, "ALL")) ||
            !r.isSym(i + 2, "("))
            continue;
        rewriteOne(r, i);
        i = 0;
    }
}

}  // namespace tvx::oracle::sandbox
