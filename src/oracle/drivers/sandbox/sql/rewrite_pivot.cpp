// src PIVOT (agg(expr) [AS a], ... FOR col IN (value [AS name], ...)): a grouped subquery with one
// aggregate of CASE WHEN col = value THEN expr END per value and aggregate, grouped by the source's
// other columns, as Oracle groups them. The source's columns come from its select list or, for a
// table, from the catalog.
#include <set>

#include "oracle/drivers/sandbox/sql/pivot_source.h"
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

[[noreturn]] void unsupported(const Rewrite& r, size_t at, const std::string& what)
{
    failAt(r, at, 3001, "unimplemented feature: PIVOT " + what + " is not supported by the sandbox database");
}

struct Aggregate {
    size_t name, argB, argE;  // the function word and its argument tokens
    std::string alias;
};

struct Value {
    size_t b, e;
    std::string name;
};

std::string columnName(const Rewrite& r, const Value& v)
{
    if (!v.name.empty()) return v.name;
    std::string text;
    for (size_t k = v.b; k < v.e; ++k) text += r.toks[k].out;
    return text;
}

}  // namespace

void rewritePivot(Rewrite& r, const TableColumnLookup& columnsOf, const std::string& currentUser)
{
    for (size_t at = 0; at < r.toks.size(); ++at) {
        if (!r.isWord(at, "PIVOT") || !r.isSym(at + 1, "(")) continue;
        size_t close = r.closeParen(at + 1);
        if (close >= r.toks.size()) failAt(r, at + 1, 907, "missing right parenthesis");
        PivotSource source = pivotSource(r, at, columnsOf, currentUser);
        const std::vector<std::string>& columns = source.columns;
        size_t srcB = source.begin, srcE = at;
        // the aggregates, FOR col, IN (values)
        size_t forAt = findTopLevel(r, at + 2, close, {"FOR"});
        if (r.isWord(at + 2, "XML") || forAt >= close) unsupported(r, at, "XML");
        std::vector<Aggregate> aggregates;
        std::set<std::string> used;
        for (auto [b, e] : splitTopLevel(r, at + 2, forAt, ",")) {
            if (!(r.toks[b].kind == TokenKind::Word && r.isSym(b + 1, "("))) failAt(r, b, 56902, "expect aggregate function inside pivot operation");
            size_t argClose = r.closeParen(b + 1);
            Aggregate a{b, b + 2, argClose, ""};
            if (argClose + 1 < e) a.alias = r.nameAt(e - 1);
            for (size_t k = a.argB; k < a.argE; ++k)
                if (r.isName(k)) used.insert(r.nameAt(k));
            aggregates.push_back(a);
        }
        if (!r.isName(forAt + 1) || !r.isWord(forAt + 2, "IN") || !r.isSym(forAt + 3, "(")) unsupported(r, forAt, "over several columns");
        std::string forColumn = r.nameAt(forAt + 1);
        used.insert(forColumn);
        size_t inClose = r.closeParen(forAt + 3);
        std::vector<Value> values;
        for (auto [b, e] : splitTopLevel(r, forAt + 4, inClose, ",")) {
            Value v{b, e, ""};
            if (e - b >= 2 && r.isName(e - 1) && (r.isWord(e - 2, "AS") || e - b == 2)) {
                v.name = r.nameAt(e - 1);
                v.e = r.isWord(e - 2, "AS") ? e - 2 : e - 1;
            }
            values.push_back(v);
        }
        std::vector<std::string> groups;
        for (const std::string& c : columns)
            if (!used.count(c)) groups.push_back(c);
        TokenBuilder t(r.toks[at].origin);
        t.sql("( SELECT");
        for (const std::string& g : groups) t.sql("\"" + g + "\" ,");
        bool first = true;
        for (const Value& v : values)
            for (const Aggregate& a : aggregates) {
                if (!first) t.sql(",");
                first = false;
                t.copy(r, a.name, a.name + 2).sql("CASE WHEN \"" + forColumn + "\" = (").copy(r, v.b, v.e).sql(") THEN");
                if (r.isSym(a.argB, "*") && a.argE == a.argB + 1) t.sql("1");
                else t.copy(r, a.argB, a.argE);
                std::string name = columnName(r, v) + (a.alias.empty() ? "" : "_" + a.alias);
                t.sql("END ) AS \"" + name + "\"");
            }
        t.sql("FROM").copy(r, srcB, srcE);
        if (!groups.empty()) {
            t.sql("GROUP BY");
            for (size_t g = 0; g < groups.size(); ++g) t.sql((g ? ", \"" : "\"") + groups[g] + "\"");
        }
        t.sql(")");
        replaceTokens(r, srcB, close + 1, t.toks);
        at = srcB;
    }
}

}  // namespace tvx::oracle::sandbox
