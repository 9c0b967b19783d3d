// GROUP BY ROLLUP / CUBE / GROUPING SETS: one aggregate query per grouping set, joined with UNION
// ALL. In each branch the grouping expressions outside its set read NULL, GROUPING() and
// GROUPING_ID() are constants, and hidden columns sort the result as Oracle's sort-based
// grouping prints it: each group's rows, then its subtotal, the grand total last.
#include <algorithm>
#include <set>

#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

using Range = std::pair<size_t, size_t>;
using GroupingSet = std::vector<size_t>;  // indexes into the block's grouping expressions

bool isAggregate(const Rewrite& r, size_t i)
{
    static const std::set<std::string> names = {"SUM",    "COUNT",  "AVG",      "MIN",    "MAX",       "LISTAGG",
                                                "STDDEV", "VARIANCE", "MEDIAN", "STDDEV_POP", "STDDEV_SAMP",
                                                "VAR_POP", "VAR_SAMP", "COLLECT", "CORR", "COVAR_POP", "COVAR_SAMP",
                                                "STATS_MODE", "REGR_SLOPE", "REGR_INTERCEPT", "REGR_COUNT", "REGR_R2",
                                                "REGR_AVGX", "REGR_AVGY", "REGR_SXX", "REGR_SYY", "REGR_SXY"};
    return r.toks[i].kind == TokenKind::Word && names.count(r.toks[i].key) && r.isSym(i + 1, "(");
}

bool hasGroupingConstruct(const Rewrite& r, size_t b, size_t e)
{
    for (size_t i = b; i < e; ++i)
        if (((r.isWord(i, "ROLLUP") || r.isWord(i, "CUBE")) && r.isSym(i + 1, "(")) ||
            (r.isWord(i, "GROUPING") && r.isWord(i + 1, "SETS")))
            return true;
    return false;
}

class GroupingRewrite {
public:
    GroupingRewrite(Rewrite& r, const QueryBlock& q) : r_(r), q_(q), origin_(r.toks[q.groupBy].origin) {}

    void run()
    {
        size_t e = q_.clauseEnd(q_.groupBy);
        std::vector<GroupingSet> sets = {{}};
        for (Range item : splitTopLevel(r_, q_.groupBy + 2, e, ",")) sets = cross(sets, element(item));
        items_ = splitTopLevel(r_, q_.select + 1, q_.from, ",");
        if (r_.isWord(q_.select + 1, "DISTINCT") || r_.isWord(q_.select + 1, "UNIQUE")) {
            distinct_ = true;
            items_.front().first++;
        }
        TokenBuilder out(origin_);
        out.sql("SELECT");
        for (size_t n = 0; n < items_.size(); ++n) out.sql((n ? ", sbx_c" : "sbx_c") + std::to_string(n) + " AS " + itemName(n));
        out.sql("FROM (");
        for (size_t s = 0; s < sets.size(); ++s) {
            if (s) out.sql("UNION ALL");
            out.add(branch(sets[s]));
        }
        out.sql(")");
        order(out);
        if (q_.tail != kNone) out.copy(r_, q_.tail, q_.end);
        replaceTokens(r_, q_.select, q_.end, out.toks);
    }

private:
    static std::vector<GroupingSet> cross(const std::vector<GroupingSet>& a, const std::vector<GroupingSet>& b)
    {
        std::vector<GroupingSet> out;
        for (const GroupingSet& x : a)
            for (const GroupingSet& y : b) {
                GroupingSet s = x;
                for (size_t k : y)
                    if (std::find(s.begin(), s.end(), k) == s.end()) s.push_back(k);
                out.push_back(s);
            }
        return out;
    }

    // The text an expression is known by: without table qualifiers, so s.name matches name.
    std::string key(size_t b, size_t e) const
    {
        std::string k;
        for (size_t i = b; i < e; ++i) {
            if (r_.isName(i) && r_.isSym(i + 1, ".") && i + 2 < e && r_.isName(i + 2)) { ++i; continue; }
            k += r_.toks[i].out + " ";
        }
        return k;
    }

    size_t expression(Range x)
    {
        std::string k = key(x.first, x.second);
        for (size_t i = 0; i < exprs_.size(); ++i)
            if (key(exprs_[i].first, exprs_[i].second) == k) return i;
        exprs_.push_back(x);
        return exprs_.size() - 1;
    }

    // The expressions of "a" or "(a, b)" or "()".
    GroupingSet composite(Range x)
    {
        GroupingSet s;
        if (r_.isSym(x.first, "(") && r_.closeParen(x.first) + 1 == x.second) {
            if (x.second - x.first == 2) return s;
            for (Range part : splitTopLevel(r_, x.first + 1, x.second - 1, ",")) s.push_back(expression(part));
            return s;
        }
        s.push_back(expression(x));
        return s;
    }

    std::vector<GroupingSet> element(Range x)
    {
        auto [b, e] = x;
        if ((r_.isWord(b, "ROLLUP") || r_.isWord(b, "CUBE")) && r_.isSym(b + 1, "(")) {
            std::vector<GroupingSet> parts;
            for (Range p : splitTopLevel(r_, b + 2, r_.closeParen(b + 1), ",")) parts.push_back(composite(p));
            std::vector<GroupingSet> sets;
            if (r_.isWord(b, "ROLLUP")) {
                for (size_t n = parts.size() + 1; n-- > 0;) {
                    GroupingSet s;
                    for (size_t k = 0; k < n; ++k) s.insert(s.end(), parts[k].begin(), parts[k].end());
                    sets.push_back(s);
                }
            } else {
                if (parts.size() > 12) failAt(r_, b, 3001, "unimplemented feature: CUBE of more than 12 expressions is not supported by the sandbox database");
                for (size_t mask = (1u << parts.size()); mask-- > 0;) {
                    GroupingSet s;
                    for (size_t k = 0; k < parts.size(); ++k)
                        if (mask & (1u << (parts.size() - 1 - k))) s.insert(s.end(), parts[k].begin(), parts[k].end());
                    sets.push_back(s);
                }
            }
            return sets;
        }
        if (r_.isWord(b, "GROUPING") && r_.isWord(b + 1, "SETS") && r_.isSym(b + 2, "(")) {
            std::vector<GroupingSet> sets;
            for (Range p : splitTopLevel(r_, b + 3, r_.closeParen(b + 2), ",")) {
                std::vector<GroupingSet> inner = hasGroupingConstruct(r_, p.first, p.second) ? element(p)
                                                                                             : std::vector<GroupingSet>{composite(p)};
                sets.insert(sets.end(), inner.begin(), inner.end());
            }
            return sets;
        }
        return {composite(x)};
    }

    // Tokens [b, e) for the branch grouping by `set`.
    std::vector<WTok> substitute(size_t b, size_t e, const GroupingSet& set)
    {
        TokenBuilder t(origin_);
        for (size_t i = b; i < e;) {
            if (isAggregate(r_, i)) {
                size_t close = r_.closeParen(i + 1) + 1;
                t.copy(r_, i, close);
                i = close;
                continue;
            }
            if ((r_.isWord(i, "GROUPING") || r_.isWord(i, "GROUPING_ID")) && r_.isSym(i + 1, "(")) {
                size_t close = r_.closeParen(i + 1);
                long bits = 0;
                for (Range a : splitTopLevel(r_, i + 2, close, ",")) {
                    size_t k = expression(a);
                    bits = bits * 2 + (std::find(set.begin(), set.end(), k) == set.end() ? 1 : 0);
                }
                t.sql(std::to_string(bits));
                i = close + 1;
                continue;
            }
            if (r_.isWord(i, "GROUP_ID") && r_.isSym(i + 1, "(") && r_.isSym(i + 2, ")")) {
                t.sql("0");
                i += 3;
                continue;
            }
            size_t matched = 0;
            for (size_t k = 0; k < exprs_.size() && !matched; ++k) {
                size_t len = exprs_[k].second - exprs_[k].first;
                for (size_t end = i + 1; end <= std::min(e, i + len + 4); ++end)
                    if (key(i, end) == key(exprs_[k].first, exprs_[k].second) && operandEnd(r_, i) <= end) {
                        bool grouped = std::find(set.begin(), set.end(), k) != set.end();
                        if (grouped) t.copy(r_, i, end);
                        else t.sql("NULL");
                        matched = end;
                        break;
                    }
            }
            if (matched) { i = matched; continue; }
            t.copy(r_, i, i + 1);
            ++i;
        }
        return t.toks;
    }

    // The select item [b, e) without its alias.
    Range withoutAlias(size_t n) const
    {
        auto [b, e] = items_[n];
        if (e - b >= 3 && r_.isWord(e - 2, "AS")) return {b, e - 2};
        bool alias = e - b >= 2 && r_.isName(e - 1) && !r_.isSym(e - 2, ".") &&
                     (r_.toks[e - 2].kind != TokenKind::Symbol || r_.isSym(e - 2, ")")) &&
                     !(r_.toks[e - 1].kind == TokenKind::Word && (r_.toks[e - 1].key == "END" || r_.toks[e - 1].key == "NULL"));
        return alias ? Range{b, e - 1} : Range{b, e};
    }

    std::string itemName(size_t n) const
    {
        auto [b, e] = items_[n];
        Range bare = withoutAlias(n);
        if (bare.second < e) return r_.toks[e - 1].kind == TokenKind::QuotedName ? r_.toks[e - 1].out : "\"" + r_.toks[e - 1].key + "\"";
        if (r_.isName(e - 1) && (e - b == 1 || r_.isSym(e - 2, ".")))
            return r_.toks[e - 1].kind == TokenKind::QuotedName ? r_.toks[e - 1].out : "\"" + r_.toks[e - 1].key + "\"";
        std::string label;
        for (size_t k = b; k < e; ++k)
            for (char c : r_.toks[k].out)
                if (c != '"' && c != ' ') label += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        return "\"" + label + "\"";
    }

    std::vector<WTok> branch(const GroupingSet& set)
    {
        TokenBuilder t(origin_);
        t.sql(distinct_ ? "SELECT DISTINCT" : "SELECT");
        for (size_t n = 0; n < items_.size(); ++n) {
            Range bare = withoutAlias(n);
            t.sql(n ? "," : "").add(substitute(bare.first, bare.second, set)).sql("AS sbx_c" + std::to_string(n));
        }
        for (size_t k = 0; k < exprs_.size(); ++k) {
            bool grouped = std::find(set.begin(), set.end(), k) != set.end();
            t.sql(std::string(", ") + (grouped ? "0" : "1") + " AS sbx_g" + std::to_string(k) + ",");
            if (grouped) t.copy(r_, exprs_[k].first, exprs_[k].second);
            else t.sql("NULL");
            t.sql("AS sbx_e" + std::to_string(k));
        }
        t.sql(", count(*) AS sbx_n");  // the grand total is one row even of no rows, as an aggregate is
        t.copy(r_, q_.from, q_.groupBy);
        for (size_t k = 0; k < set.size(); ++k) t.sql(k ? "," : "GROUP BY").copy(r_, exprs_[set[k]].first, exprs_[set[k]].second);
        if (q_.having != kNone) t.add(substitute(q_.having, q_.clauseEnd(q_.having), set));
        return t.toks;
    }

    // An ORDER BY item: a position, an item's alias or expression, or a grouping expression.
    std::string orderColumn(Range x) const
    {
        if (x.second == x.first + 1 && r_.toks[x.first].kind == TokenKind::Number) {
            long pos = std::strtol(r_.toks[x.first].out.c_str(), nullptr, 10);
            if (pos >= 1 && static_cast<size_t>(pos) <= items_.size()) return "sbx_c" + std::to_string(pos - 1);
        }
        std::string k = key(x.first, x.second);
        for (size_t n = 0; n < items_.size(); ++n) {
            Range bare = withoutAlias(n);
            if (key(bare.first, bare.second) == k) return "sbx_c" + std::to_string(n);
            if (bare.second < items_[n].second && x.second == x.first + 1 && r_.toks[x.first].out == r_.toks[items_[n].second - 1].out)
                return "sbx_c" + std::to_string(n);
        }
        for (size_t e = 0; e < exprs_.size(); ++e)
            if (key(exprs_[e].first, exprs_[e].second) == k) return "sbx_e" + std::to_string(e);
        failAt(r_, x.first, 3001, "unimplemented feature: this ORDER BY item with ROLLUP, CUBE or GROUPING SETS is not supported by the sandbox database; order by a selected column");
    }

    void order(TokenBuilder& out)
    {
        if (q_.orderBy != kNone) {
            size_t b = q_.orderBy + 2, e = q_.clauseEnd(q_.orderBy);
            bool first = true;
            for (Range item : splitTopLevel(r_, b, e, ",")) {
                size_t end = item.second;
                while (end > item.first && (r_.isWord(end - 1, "ASC") || r_.isWord(end - 1, "DESC") ||
                                            r_.isWord(end - 1, "FIRST") || r_.isWord(end - 1, "LAST") || r_.isWord(end - 1, "NULLS")))
                    --end;
                out.sql(first ? "ORDER BY" : ",").sql(orderColumn({item.first, end})).copy(r_, end, item.second);
                first = false;
            }
            return;
        }
        if (inSetOperation(r_, q_)) return;
        for (size_t k = 0; k < exprs_.size(); ++k)
            out.sql((k ? ", sbx_g" : "ORDER BY sbx_g") + std::to_string(k) + ", sbx_e" + std::to_string(k));
    }


    Rewrite& r_;
    QueryBlock q_;
    size_t origin_;
    bool distinct_ = false;
    std::vector<Range> items_;
    std::vector<Range> exprs_;
};

}  // namespace

void rewriteGroupingSets(Rewrite& r)
{
    for (;;) {
        std::vector<int> d = tokenDepths(r);
        size_t at = kNone;
        for (size_t i = 0; i + 1 < r.toks.size(); ++i) {
            if (!r.isWord(i, "GROUP") || !r.isWord(i + 1, "BY") || (at != kNone && d[i] <= d[at])) continue;
            QueryBlock q = findQueryBlock(r, i);
            if (q.select == kNone || q.groupBy != i) continue;
            bool grouping = hasGroupingConstruct(r, i, q.clauseEnd(i));
            for (size_t k = q.select; k < q.end && !grouping; ++k)
                grouping = (r.isWord(k, "GROUPING") || r.isWord(k, "GROUPING_ID")) && r.isSym(k + 1, "(");
            if (grouping) at = i;
        }
        if (at == kNone) break;
        QueryBlock q = findQueryBlock(r, at);
        if (q.from == kNone) failAt(r, at, 923, "FROM keyword not found where expected");
        GroupingRewrite(r, q).run();
    }
}

}  // namespace tvx::oracle::sandbox
