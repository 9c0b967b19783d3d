// Oracle's old outer join: WHERE a.x = b.x(+) becomes FROM a LEFT JOIN b ON a.x = b.x. Every
// condition that marks a table with (+) (constants too) moves into that table's ON; a table
// joins after the tables its conditions name.
#include <algorithm>
#include <map>

#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

using Range = std::pair<size_t, size_t>;

bool isMarker(const Rewrite& r, size_t i) { return r.isSym(i, "(") && r.isSym(i + 1, "+") && r.isSym(i + 2, ")"); }

struct Item {
    Range tokens;
    std::string ref;  // upper-cased name its columns are qualified with
    std::vector<Range> on;
    std::vector<size_t> after;  // items that must come first
    bool outer = false;
    bool placed = false;
};

class OuterJoin {
public:
    OuterJoin(Rewrite& r, const QueryBlock& q) : r_(r), q_(q), origin_(r.toks[q.where].origin) {}

    void run()
    {
        size_t fromEnd = q_.clauseEnd(q_.from), whereEnd = q_.clauseEnd(q_.where);
        for (Range x : splitTopLevel(r_, q_.from + 1, fromEnd, ",")) items_.push_back(item(x));
        std::vector<Range> kept;
        for (Range c : splitTopLevel(r_, q_.where + 1, whereEnd, "AND")) {
            if (!hasMarker(c)) kept.push_back(c);
            else condition(c);
        }
        TokenBuilder out(origin_);
        out.sql("FROM");
        bool first = true;
        for (Item& it : items_)
            if (!it.outer) {
                out.sql(first ? "" : ",").copy(r_, it.tokens.first, it.tokens.second);
                it.placed = true;
                first = false;
            }
        placeOuterItems(out);
        for (size_t k = 0; k < kept.size(); ++k) out.sql(k ? "AND" : "WHERE").copy(r_, kept[k].first, kept[k].second);
        replaceTokens(r_, q_.from, whereEnd, out.toks);
    }

private:
    Item item(Range x)
    {
        for (size_t i = x.first; i < x.second; ++i)
            if (r_.isWord(i, "JOIN")) failAt(r_, i, 25156, "old style outer join (+) cannot be used with ANSI joins");
        Item it;
        it.tokens = x;
        size_t last = x.second - 1;
        it.ref = r_.isName(last) ? upperAscii(r_.nameAt(last)) : std::string();
        return it;
    }

    bool hasMarker(Range c) const
    {
        for (size_t i = c.first; i < c.second; ++i)
            if (isMarker(r_, i)) return true;
        return false;
    }

    size_t itemOf(const std::string& ref) const
    {
        for (size_t k = 0; k < items_.size(); ++k)
            if (items_[k].ref == ref) return k;
        return kNone;
    }

    // A condition with (+): it joins the table its marked columns belong to.
    void condition(Range c)
    {
        if (splitTopLevel(r_, c.first, c.second, "OR").size() > 1)
            failAt(r_, c.first, 1719, "outer join operator (+) not allowed in operand of OR or IN");
        size_t outer = kNone;
        std::vector<size_t> named;
        for (size_t i = c.first; i < c.second; ++i) {
            if (r_.isName(i) && r_.isSym(i + 1, ".") && !(i > 0 && r_.isSym(i - 1, "."))) {
                size_t k = itemOf(upperAscii(r_.nameAt(i)));
                if (k == kNone) continue;
                if (isMarker(r_, i + 3)) {
                    if (outer != kNone && outer != k)
                        failAt(r_, i, 1468, "a predicate may reference only one outer-joined table");
                    outer = k;
                } else {
                    named.push_back(k);
                }
            } else if (isMarker(r_, i + 1) && r_.isName(i) && !(i > 0 && r_.isSym(i - 1, ".")) && outer == kNone) {
                outer = unqualifiedOuter(c, i);
            }
        }
        if (outer == kNone) failAt(r_, c.first, 3001, "unimplemented feature: the sandbox database cannot tell which table this (+) joins; qualify the column");
        Item& it = items_[outer];
        it.outer = true;
        it.on.push_back(c);
        for (size_t k : named)
            if (k != outer) it.after.push_back(k);
    }

    // col(+) without a qualifier: with two tables, the one the condition's other columns do not name.
    size_t unqualifiedOuter(Range c, size_t at) const
    {
        if (items_.size() != 2) failAt(r_, at, 3001, "unimplemented feature: the sandbox database cannot tell which table this (+) joins; qualify the column");
        for (size_t i = c.first; i < c.second; ++i)
            if (r_.isName(i) && r_.isSym(i + 1, ".")) {
                size_t k = itemOf(upperAscii(r_.nameAt(i)));
                if (k != kNone) return 1 - k;
            }
        failAt(r_, at, 3001, "unimplemented feature: the sandbox database cannot tell which table this (+) joins; qualify the column");
    }

    void placeOuterItems(TokenBuilder& out)
    {
        for (bool progress = true; progress;) {
            progress = false;
            for (Item& it : items_) {
                if (it.placed || !std::all_of(it.after.begin(), it.after.end(), [&](size_t k) { return items_[k].placed; }))
                    continue;
                out.sql("LEFT JOIN").copy(r_, it.tokens.first, it.tokens.second);
                for (size_t k = 0; k < it.on.size(); ++k) out.sql(k ? "AND (" : "ON (").add(withoutMarkers(it.on[k])).sql(")");
                it.placed = true;
                progress = true;
            }
        }
        for (const Item& it : items_)
            if (!it.placed) failAt(r_, it.tokens.first, 1416, "two tables cannot be outer-joined to each other");
    }

    std::vector<WTok> withoutMarkers(Range c) const
    {
        TokenBuilder t(origin_);
        for (size_t i = c.first; i < c.second; ++i) {
            if (isMarker(r_, i)) { i += 2; continue; }
            t.copy(r_, i, i + 1);
        }
        return t.toks;
    }

    Rewrite& r_;
    QueryBlock q_;
    size_t origin_;
    std::vector<Item> items_;
};

// The query block whose FROM or later clauses hold token i.
QueryBlock blockOfCondition(const Rewrite& r, size_t i)
{
    std::vector<int> d = tokenDepths(r);
    for (size_t at = i;;) {
        QueryBlock q = findQueryBlock(r, at);
        if (q.select != kNone && q.from != kNone && q.from < i && i < q.end) return q;
        size_t open = kNone;
        for (size_t k = at; k-- > 0;)
            if (d[k] < d[at]) { open = k; break; }
        if (open == kNone) return QueryBlock{};
        at = open;
    }
}

}  // namespace

void rewriteOuterJoins(Rewrite& r)
{
    for (size_t i = 0; i + 2 < r.toks.size(); ++i) {
        if (!isMarker(r, i)) continue;
        QueryBlock q = blockOfCondition(r, i);
        if (q.select == kNone || q.from == kNone) failAt(r, i, 936, "missing expression");
        if (q.where == kNone || i < q.where || i >= q.clauseEnd(q.where))
            failAt(r, i, 25156, "old style outer join (+) cannot be used with ANSI joins");
        OuterJoin(r, q).run();
        i = 0;
    }
}

}  // namespace tvx::oracle::sandbox
