// src UNPIVOT [INCLUDE | EXCLUDE NULLS] (measures FOR pivots IN (columns [AS literals], ...)): each
// source row joined with one row per IN entry, the entry's number choosing the columns and the
// literals with CASE. The source's other columns come first, then the pivots, then the
// measures, as Oracle gives them; EXCLUDE NULLS (the default) drops rows whose measures are
// all null.
#include <set>

#include "oracle/drivers/sandbox/sql/pivot_source.h"
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

// A name or a parenthesised list of names at i: the names, and one past them in `end`.
std::vector<std::string> nameList(const Rewrite& r, size_t i, size_t& end)
{
    std::vector<std::string> names;
    if (r.isName(i) && !r.isSym(i, "(")) {
        end = i + 1;
        return {r.nameAt(i)};
    }
    if (!r.isSym(i, "(")) failAt(r, i, 904, "invalid identifier");
    end = r.closeParen(i) + 1;
    for (auto [b, e] : splitTopLevel(r, i + 1, end - 1, ",")) {
        if (e != b + 1 || !r.isName(b)) failAt(r, b, 904, "invalid identifier");
        names.push_back(r.nameAt(b));
    }
    return names;
}

struct Entry {
    std::vector<std::string> columns;
    std::vector<std::pair<size_t, size_t>> literals;  // token ranges; none: the column names
};

std::vector<Entry> inEntries(const Rewrite& r, size_t open, size_t width, size_t pivots)
{
    std::vector<Entry> entries;
    for (auto [b, e] : splitTopLevel(r, open + 1, r.closeParen(open), ",")) {
        Entry entry;
        size_t k = b;
        entry.columns = nameList(r, b, k);
        if (entry.columns.size() != width) failAt(r, b, 904, "invalid identifier");
        if (r.isWord(k, "AS")) {
            if (r.isSym(k + 1, "(")) entry.literals = splitTopLevel(r, k + 2, r.closeParen(k + 1), ",");
            else entry.literals = {{k + 1, e}};
            if (entry.literals.size() != pivots) failAt(r, k + 1, 905, "missing keyword");
        } else if (k != e) {
            failAt(r, k, 907, "missing right parenthesis");
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string quotedName(const std::string& n) { return "\"" + n + "\""; }

// CASE "SBX_K" WHEN 1 THEN <entry 1's value> ... END, the value given by `pick`.
template <class Pick>
void caseOfEntries(TokenBuilder& t, size_t count, Pick pick)
{
    t.sql("CASE \"SBX_K\"");
    for (size_t n = 0; n < count; ++n) {
        t.sql("WHEN " + std::to_string(n + 1) + " THEN");
        pick(n);
    }
    t.sql("END");
}

}  // namespace

void rewriteUnpivot(Rewrite& r, const TableColumnLookup& columnsOf, const std::string& currentUser)
{
    for (size_t at = 0; at < r.toks.size(); ++at) {
        if (!r.isWord(at, "UNPIVOT")) continue;
        size_t open = at + 1;
        bool include = r.isWord(open, "INCLUDE");
        if ((include || r.isWord(open, "EXCLUDE")) && r.isWord(open + 1, "NULLS")) open += 2;
        if (!r.isSym(open, "(")) continue;
        size_t close = r.closeParen(open);
        if (close >= r.toks.size()) failAt(r, open, 907, "missing right parenthesis");
        PivotSource source = pivotSource(r, at, columnsOf, currentUser);
        size_t k = open + 1;
        std::vector<std::string> measures = nameList(r, k, k);
        if (!r.isWord(k, "FOR")) failAt(r, k, 905, "missing keyword");
        std::vector<std::string> pivots = nameList(r, k + 1, k);
        if (!r.isWord(k, "IN") || !r.isSym(k + 1, "(")) failAt(r, k, 905, "missing keyword");
        std::vector<Entry> entries = inEntries(r, k + 1, measures.size(), pivots.size());
        std::set<std::string> unpivoted;
        for (const Entry& e : entries) unpivoted.insert(e.columns.begin(), e.columns.end());
        std::set<std::string> known(source.columns.begin(), source.columns.end());
        for (const std::string& c : unpivoted)
            if (!known.count(c)) failAt(r, k + 1, 904, "\"" + c + "\": invalid identifier");
        TokenBuilder t(r.toks[at].origin);
        t.sql("( SELECT");
        for (const std::string& c : source.columns)
            if (!unpivoted.count(c)) t.sql(quotedName(c) + " ,");
        for (size_t p = 0; p < pivots.size(); ++p) {
            caseOfEntries(t, entries.size(), [&](size_t n) {
                const Entry& e = entries[n];
                if (e.literals.empty()) {
                    std::string name;
                    for (const std::string& c : e.columns) name += (name.empty() ? "" : "_") + c;
                    t.sql("'" + name + "'");
                } else {
                    t.copy(r, e.literals[p].first, e.literals[p].second);
                }
            });
            t.sql("AS " + quotedName(pivots[p]) + " ,");
        }
        auto measure = [&](size_t m) { caseOfEntries(t, entries.size(), [&](size_t n) { t.sql(quotedName(entries[n].columns[m])); }); };
        for (size_t m = 0; m < measures.size(); ++m) {
            measure(m);
            t.sql("AS " + quotedName(measures[m]) + (m + 1 < measures.size() ? " ," : ""));
        }
        t.sql("FROM").copy(r, source.begin, at).sql(", (");
        for (size_t n = 0; n < entries.size(); ++n) t.sql((n ? "UNION ALL SELECT " : "SELECT ") + std::to_string(n + 1) + " AS \"SBX_K\"");
        t.sql(")");
        if (!include) {
            t.sql("WHERE NOT (");
            for (size_t m = 0; m < measures.size(); ++m) {
                if (m) t.sql("AND");
                measure(m);
                t.sql("IS NULL");
            }
            t.sql(")");
        }
        t.sql(")");
        replaceTokens(r, source.begin, close + 1, t.toks);
        at = source.begin;
    }
}

}  // namespace tvx::oracle::sandbox
