// Hierarchical queries (START WITH / CONNECT BY) become a recursive WITH over the rows of the
// FROM clause. The recursion carries, per row, the keys of its source rows, its LEVEL, the values
// PRIOR reads, the sibling sort keys and the SYS_CONNECT_BY_PATH / CONNECT_BY_ROOT values; a
// priority queue (ORDER BY level DESC, sibling keys) yields Oracle's depth-first order, which a
// row number keeps. The outer block joins the source rows back by their keys and applies WHERE,
// GROUP BY and ORDER BY after the hierarchy, as Oracle does.
#include <algorithm>
#include <set>

#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

struct Source {
    enum Kind { Table, Query, OneRow } kind = Table;
    size_t b = 0, e = 0;       // the table name or the parenthesised query
    size_t alias = kNone;      // its alias token
    std::string ref;           // what its columns are qualified with
    bool nullable = false;     // on the outer side of a join
};

// Expressions the recursion carries, as token ranges of the statement.
struct Carried {
    size_t b, e;
    size_t sepB = 0, sepE = 0;  // SYS_CONNECT_BY_PATH's separator
};

bool sameTokens(const Rewrite& r, size_t b1, size_t e1, size_t b2, size_t e2)
{
    if (e1 - b1 != e2 - b2) return false;
    for (size_t k = 0; k < e1 - b1; ++k)
        if (r.toks[b1 + k].out != r.toks[b2 + k].out) return false;
    return true;
}

bool isLevel(const Rewrite& r, size_t i) { return r.isWord(i, "LEVEL") && !(i > 0 && r.isSym(i - 1, ".")) && !r.isSym(i + 1, "("); }

bool endsSourceName(const Rewrite& r, size_t i)
{
    static const std::set<std::string> words = {"ON",    "USING", "JOIN",   "LEFT",      "RIGHT", "FULL",   "INNER",
                                                "CROSS", "NATURAL", "OUTER", "WHERE",   "START", "CONNECT", "GROUP",
                                                "ORDER", "HAVING", "UNION", "INTERSECT", "MINUS", "EXCEPT", "FETCH",
                                                "OFFSET", "LIMIT", "FOR",   "AS"};
    return r.toks[i].kind == TokenKind::Word && words.count(r.toks[i].key);
}

class Hierarchy {
public:
    Hierarchy(Rewrite& r, const QueryBlock& q) : r_(r), q_(q), origin_(r.toks[q.connectBy].origin) {}

    void run()
    {
        nocycle_ = r_.isWord(q_.connectBy + 2, "NOCYCLE");
        condB_ = q_.connectBy + (nocycle_ ? 3 : 2);
        condE_ = q_.clauseEnd(q_.connectBy);
        parseSources();
        findJoinConditions();
        for (size_t i = condB_; i < condE_; ++i)
            if (r_.isWord(i, "PRIOR")) {
                size_t e = operandEnd(r_, i + 1);
                conditionValues_.insert(carry(values_, i + 1, e));
                i = e - 1;
            }
        // the outer clauses first: they say what the recursion must carry
        TokenBuilder select(origin_), where(origin_), tail(origin_);
        outerSelectList(select);
        outerWhere(where);
        outerTail(tail);
        TokenBuilder outer(origin_);
        outer.sql("SELECT").add(select.toks).sql("FROM").add(wrapper()).sql(inHierarchyOrder() ? "sbx_h CROSS JOIN" : "sbx_h ,");
        outer.add(sources_);
        outer.add(where.toks).add(tail.toks);
        replaceTokens(r_, q_.select, q_.end, outer.toks);
    }

private:
    size_t carry(std::vector<Carried>& list, size_t b, size_t e, size_t sepB = 0, size_t sepE = 0)
    {
        for (size_t k = 0; k < list.size(); ++k)
            if (sameTokens(r_, list[k].b, list[k].e, b, e) && sameTokens(r_, list[k].sepB, list[k].sepE, sepB, sepE)) return k;
        list.push_back({b, e, sepB, sepE});
        return list.size() - 1;
    }

    void parseSources()
    {
        size_t i = q_.from + 1, e = q_.clauseEnd(q_.from);
        bool nextNullable = false;
        TokenBuilder f(origin_);
        while (i < e) {
            Source s;
            s.b = i;
            s.nullable = nextNullable;
            if (r_.isSym(i, "(")) {
                s.e = r_.closeParen(i) + 1;
                if (!(r_.isWord(i + 1, "SELECT") || r_.isWord(i + 1, "WITH")))
                    failAt(r_, i, 3001, "unimplemented feature: a parenthesised join in a hierarchical query is not supported by the sandbox database");
                s.kind = Source::Query;
            } else {
                s.e = i + 1;
                while (r_.isSym(s.e, ".") && s.e + 1 < e) s.e += 2;
                s.kind = r_.isWord(i, "DUAL") && !r_.toks[i].out.empty() && r_.toks[i].out[0] == '(' ? Source::OneRow : Source::Table;
            }
            size_t k = s.e;
            if (r_.isWord(k, "AS")) ++k;
            if (k < e && r_.isName(k) && !endsSourceName(r_, k)) s.alias = k++;
            s.ref = s.alias != kNone ? r_.toks[s.alias].out
                  : s.kind == Source::Query ? "sbx_s" + std::to_string(list_.size() + 1)
                  : s.kind == Source::OneRow ? "DUAL" : r_.toks[s.e - 1].out;
            if (s.kind == Source::Query) {
                f.sql("( SELECT sbx_q.* , ROW_NUMBER() OVER () AS sbx_rid FROM").copy(r_, s.b, s.e).sql("sbx_q )");
                f.sql(s.ref);
            } else {
                f.copy(r_, s.b, k);
            }
            list_.push_back(s);
            // the join that follows, up to the next source
            nextNullable = false;
            while (k < e) {
                if (r_.isSym(k, ",")) { f.sql(","); ++k; break; }
                if (r_.isWord(k, "JOIN")) { f.sql("JOIN"); ++k; break; }
                if (r_.isWord(k, "LEFT")) nextNullable = true;
                if (r_.isWord(k, "RIGHT") || r_.isWord(k, "FULL")) {
                    for (Source& prev : list_) prev.nullable = true;
                    nextNullable = r_.isWord(k, "FULL");
                }
                size_t next = r_.isSym(k, "(") ? r_.closeParen(k) + 1 : k + 1;
                f.copy(r_, k, std::min(next, e));
                k = next;
            }
            i = k;
        }
        sources_ = f.toks;
    }

    // FROM a, b WHERE a.x = b.y: a condition naming two sources joins them before the hierarchy.
    void findJoinConditions()
    {
        if (q_.where == kNone || list_.size() < 2) return;
        for (auto [b, e] : splitTopLevel(r_, q_.where + 1, q_.clauseEnd(q_.where), "AND")) {
            std::set<std::string> refs;
            bool plain = true;
            for (size_t k = b; k < e; ++k) {
                if (r_.isWord(k, "SELECT") || r_.isWord(k, "ROWNUM") || r_.isWord(k, "PRIOR") || isLevel(r_, k)) plain = false;
                if (r_.isName(k) && r_.isSym(k + 1, ".") && !(k > 0 && r_.isSym(k - 1, ".")))
                    for (const Source& s : list_)
                        if (upperAscii(s.ref) == upperAscii(r_.toks[k].out)) refs.insert(s.ref);
            }
            if (plain && refs.size() >= 2) joins_.emplace_back(b, e);
        }
    }

    enum class Mode { Anchor, Child, Outer };

    // Tokens [b, e) with the hierarchy's operators replaced for where they are evaluated.
    std::vector<WTok> translate(size_t b, size_t e, Mode mode)
    {
        TokenBuilder t(origin_);
        for (size_t i = b; i < e; ++i) {
            if (isLevel(r_, i)) {
                t.sql(mode == Mode::Anchor ? "1" : mode == Mode::Child ? "( sbx_p.sbx_level + 1 )" : "sbx_h.sbx_level");
            } else if (r_.isWord(i, "PRIOR")) {
                size_t oe = operandEnd(r_, i + 1);
                if (mode == Mode::Anchor) t.sql("NULL");
                else if (mode == Mode::Child) t.sql("sbx_p.sbx_v" + std::to_string(carry(values_, i + 1, oe)));
                else t.sql("sbx_h.sbx_pp" + std::to_string(carry(priors_, i + 1, oe)));
                i = oe - 1;
            } else if (mode == Mode::Outer && r_.isWord(i, "CONNECT_BY_ROOT")) {
                size_t oe = operandEnd(r_, i + 1);
                t.sql("sbx_h.sbx_root" + std::to_string(carry(roots_, i + 1, oe)));
                i = oe - 1;
            } else if (mode == Mode::Outer && r_.isWord(i, "SYS_CONNECT_BY_PATH") && r_.isSym(i + 1, "(")) {
                size_t close = r_.closeParen(i + 1);
                auto args = splitTopLevel(r_, i + 2, close, ",");
                if (args.size() != 2) failAt(r_, i, 909, "invalid number of arguments");
                t.sql("sbx_h.sbx_path" + std::to_string(carry(paths_, args[0].first, args[0].second, args[1].first, args[1].second)));
                i = close;
            } else if (mode == Mode::Outer && r_.isWord(i, "CONNECT_BY_ISLEAF")) {
                t.sql("sbx_h.sbx_leaf");
                nodes_ = true;
            } else if (mode == Mode::Outer && r_.isWord(i, "CONNECT_BY_ISCYCLE")) {
                if (!nocycle_) failAt(r_, i, 30930, "NOCYCLE keyword is required with CONNECT_BY_ISCYCLE pseudo column");
                t.sql("sbx_h.sbx_iscycle");
                nodes_ = true;
            } else {
                t.copy(r_, i, i + 1);
            }
        }
        return t.toks;
    }

    void outerSelectList(TokenBuilder& out)
    {
        size_t b = q_.select + 1, e = q_.from;
        auto items = splitTopLevel(r_, b, e, ",");
        for (size_t n = 0; n < items.size(); ++n) {
            auto [ib, ie] = items[n];
            if (n) out.sql(",");
            if (ie == ib + 1 && r_.isSym(ib, "*")) {
                for (size_t s = 0; s < list_.size(); ++s) out.sql((s ? ", " : "") + list_[s].ref + ".*");
                continue;
            }
            out.add(translate(ib, ie, Mode::Outer));
        }
    }

    void outerWhere(TokenBuilder& out)
    {
        std::string pins;
        for (size_t s = 0; s < list_.size(); ++s) {
            if (list_[s].kind == Source::OneRow) continue;
            pins += std::string(pins.empty() ? "" : " AND ") + rowKey(list_[s], false) + " IS sbx_h.sbx_r" + std::to_string(s + 1);
        }
        if (pins.empty() && q_.where == kNone) return;
        out.sql("WHERE " + (pins.empty() ? std::string("1 = 1") : pins));
        if (q_.where == kNone) return;
        size_t b = q_.where + 1, e = q_.clauseEnd(q_.where);
        bool alternatives = splitTopLevel(r_, b, e, "OR").size() > 1;
        out.sql(alternatives ? "AND (" : "AND").add(translate(b, e, Mode::Outer)).sql(alternatives ? ")" : "");
    }


    void outerTail(TokenBuilder& out)
    {
        for (size_t c : {q_.groupBy, q_.having})
            if (c != kNone) out.add(translate(c, q_.clauseEnd(c), Mode::Outer));
        bool siblings = q_.orderBy != kNone && r_.isWord(q_.orderBy + 1, "SIBLINGS");
        if (q_.orderBy != kNone && !siblings) {
            out.add(translate(q_.orderBy, q_.clauseEnd(q_.orderBy), Mode::Outer));
            if (q_.groupBy == kNone) out.sql(", sbx_h.sbx_seq");
        } else if (q_.groupBy == kNone && !inSetOperation(r_, q_) && !inHierarchyOrder()) {
            out.toks.push_back(WTok{TokenKind::Word, "SBX_ORDER", "ORDER BY sbx_h.sbx_seq", origin_, origin_});
        }
        if (q_.tail != kNone) out.copy(r_, q_.tail, q_.end);
    }

    // A plain listing over one source comes out in the order of sbx_h, its outer loop: no sort is
    // needed, and none is made (the sorter would copy every row's values, however wide, to disk).
    bool inHierarchyOrder() const
    {
        bool siblings = q_.orderBy != kNone && r_.isWord(q_.orderBy + 1, "SIBLINGS");
        if (list_.size() != 1 || q_.groupBy != kNone || (q_.orderBy != kNone && !siblings) || inSetOperation(r_, q_)) return false;
        if (r_.isWord(q_.select + 1, "DISTINCT") || r_.isWord(q_.select + 1, "UNIQUE")) return false;
        for (size_t i = q_.select + 1; i < q_.from; ++i)
            if (r_.isWord(i, "OVER")) return false;
        return true;
    }

    std::string rowKey(const Source& s, bool checked = true) const
    {
        if (s.kind == Source::Query) return s.ref + ".sbx_rid";
        if (s.nullable || !checked) return s.ref + ".rowid";
        // a view has no row ids: its rows could not be told apart
        return "coalesce(" + s.ref + ".rowid, SBX_RAISE(3001, 'unimplemented feature: a hierarchical query over a view is "
               "not supported by the sandbox database; query its tables'))";
    }

    // The recursive WITH: anchor rows (START WITH), children (CONNECT BY), depth-first order.
    std::vector<WTok> wrapper()
    {
        // sibling keys, known before the columns are listed
        std::vector<std::pair<size_t, size_t>> siblingKeys;
        if (q_.orderBy != kNone && r_.isWord(q_.orderBy + 1, "SIBLINGS"))
            siblingKeys = splitTopLevel(r_, q_.orderBy + 3, q_.clauseEnd(q_.orderBy), ",");
        TokenBuilder anchor(origin_), child(origin_), order(origin_);
        order.sql("ORDER BY sbx_level DESC");
        std::string nodeKey;
        for (size_t s = 0; s < list_.size(); ++s) {
            if (list_[s].kind == Source::OneRow) continue;
            std::string col = "sbx_r" + std::to_string(s + 1);
            anchor.sql(rowKey(list_[s]) + " AS " + col + ",");
            child.sql(rowKey(list_[s]) + ",");
            nodeKey += (nodeKey.empty() ? "" : " || ',' || ") + rowKey(list_[s]);
        }
        anchor.sql("1 AS sbx_level");
        child.sql("sbx_p.sbx_level + 1");
        for (size_t k = 0; k < values_.size(); ++k) {
            anchor.sql(",").add(translate(values_[k].b, values_[k].e, Mode::Anchor)).sql("AS sbx_v" + std::to_string(k));
            child.sql(",").add(translate(values_[k].b, values_[k].e, Mode::Child));
        }
        for (size_t k = 0; k < siblingKeys.size(); ++k) {
            auto [b, e] = siblingKeys[k];
            bool desc = r_.isWord(e - 1, "DESC");
            if (desc || r_.isWord(e - 1, "ASC")) --e;
            std::string col = "sbx_k" + std::to_string(k);
            anchor.sql(",").add(translate(b, e, Mode::Anchor)).sql("AS " + col);
            child.sql(",").add(translate(b, e, Mode::Child));
            order.sql(", " + col + (desc ? " DESC" : ""));
        }
        for (size_t s = 0; s < list_.size(); ++s)
            if (list_[s].kind != Source::OneRow) order.sql(", sbx_r" + std::to_string(s + 1));
        for (size_t k = 0; k < paths_.size(); ++k) {
            const Carried& p = paths_[k];
            anchor.sql(", SBX_CONCAT (").add(translate(p.sepB, p.sepE, Mode::Anchor)).sql(",");
            anchor.add(translate(p.b, p.e, Mode::Anchor)).sql(") AS sbx_path" + std::to_string(k));
            child.sql(", SBX_CONCAT ( sbx_p.sbx_path" + std::to_string(k) + ",").add(translate(p.sepB, p.sepE, Mode::Child)).sql(",");
            child.add(translate(p.b, p.e, Mode::Child)).sql(")");
        }
        for (size_t k = 0; k < roots_.size(); ++k) {
            anchor.sql(",").add(translate(roots_[k].b, roots_[k].e, Mode::Anchor)).sql("AS sbx_root" + std::to_string(k));
            child.sql(", sbx_p.sbx_root" + std::to_string(k));
        }
        for (size_t k = 0; k < priors_.size(); ++k) {
            size_t known = values_.size();
            size_t v = carry(values_, priors_[k].b, priors_[k].e);
            if (v >= known) {  // a value only the select list reads
                anchor.sql(",").add(translate(priors_[k].b, priors_[k].e, Mode::Anchor)).sql("AS sbx_v" + std::to_string(v));
                child.sql(",").add(translate(priors_[k].b, priors_[k].e, Mode::Child));
            }
            anchor.sql(", NULL AS sbx_pp" + std::to_string(k));
            child.sql(", sbx_p.sbx_v" + std::to_string(v));
        }
        bool loops = !conditionValues_.empty();
        if (loops) {
            // a row whose PRIOR values repeat an ancestor's closes a loop
            std::vector<WTok> anchorKey = keyTokens(Mode::Anchor), childKey = keyTokens(Mode::Child);
            anchor.sql(", char(1) ||").add(anchorKey).sql("|| char(1) AS sbx_chain , 0 AS sbx_cycle");
            child.sql(", sbx_p.sbx_chain ||").add(childKey).sql("|| char(1) , instr ( sbx_p.sbx_chain , char(1) ||");
            child.add(childKey).sql("|| char(1) ) > 0");
        }
        if (nodes_) {
            std::string node = nodeKey.empty() ? "'1'" : nodeKey;
            anchor.sql(", " + node + " AS sbx_node , NULL AS sbx_parent");
            child.sql(", sbx_p.sbx_node || '/' || " + node + ", sbx_p.sbx_node");
        }
        TokenBuilder w(origin_);
        w.sql("( WITH RECURSIVE sbx_h AS ( SELECT").add(anchor.toks).sql("FROM").add(sources_);
        std::vector<WTok> joins = joinTokens();
        if (q_.startWith != kNone) {
            w.sql("WHERE (").add(translate(q_.startWith + 2, q_.clauseEnd(q_.startWith), Mode::Anchor)).sql(")");
            if (!joins.empty()) w.sql("AND").add(joins);
        } else if (!joins.empty()) {
            w.sql("WHERE").add(joins);
        }
        w.sql("UNION ALL SELECT").add(child.toks).sql("FROM sbx_h sbx_p ,").add(sources_);
        w.sql("WHERE (").add(translate(condB_, condE_, Mode::Child)).sql(")");
        if (loops) w.sql("AND sbx_p.sbx_cycle = 0");
        if (!joins.empty()) w.sql("AND").add(joins);
        w.add(order.toks).sql(") SELECT sbx_h.* , ROW_NUMBER() OVER () AS sbx_seq");
        if (nodes_) {
            std::string live = loops ? " AND sbx_c.sbx_cycle = 0" : "";
            w.sql(", NOT EXISTS ( SELECT 1 FROM sbx_h sbx_c WHERE sbx_c.sbx_parent = sbx_h.sbx_node" + live + " ) AS sbx_leaf");
            w.sql(loops ? ", EXISTS ( SELECT 1 FROM sbx_h sbx_c WHERE sbx_c.sbx_parent = sbx_h.sbx_node AND sbx_c.sbx_cycle = 1 ) AS sbx_iscycle"
                        : ", 0 AS sbx_iscycle");
        }
        w.sql("FROM sbx_h");
        if (loops)
            w.sql(nocycle_ ? "WHERE sbx_cycle = 0" : "WHERE sbx_cycle = 0 OR SBX_RAISE(1436, 'CONNECT BY loop in user data')");
        w.sql(")");
        return w.toks;
    }

    // The values a row hands to its children through PRIOR, as one text.
    std::vector<WTok> keyTokens(Mode mode)
    {
        TokenBuilder t(origin_);
        bool first = true;
        for (size_t v : conditionValues_) {
            t.sql(first ? "quote (" : "|| ',' || quote (").add(translate(values_[v].b, values_[v].e, mode)).sql(")");
            first = false;
        }
        return t.toks;
    }

    std::vector<WTok> joinTokens()
    {
        TokenBuilder t(origin_);
        for (size_t j = 0; j < joins_.size(); ++j) t.sql(j ? "AND (" : "(").copy(r_, joins_[j].first, joins_[j].second).sql(")");
        return t.toks;
    }

    Rewrite& r_;
    QueryBlock q_;
    size_t origin_;
    bool nocycle_ = false, nodes_ = false;
    size_t condB_ = 0, condE_ = 0;
    std::vector<Source> list_;
    std::vector<WTok> sources_;
    std::vector<std::pair<size_t, size_t>> joins_;
    std::vector<Carried> values_, priors_, roots_, paths_;
    std::set<size_t> conditionValues_;
};

bool isHierarchyWord(const Rewrite& r, size_t i)
{
    return isLevel(r, i) || r.isWord(i, "PRIOR") || r.isWord(i, "CONNECT_BY_ROOT") || r.isWord(i, "CONNECT_BY_ISLEAF") ||
           r.isWord(i, "CONNECT_BY_ISCYCLE") || (r.isWord(i, "SYS_CONNECT_BY_PATH") && r.isSym(i + 1, "("));
}

size_t hierarchyClauses(const Rewrite& r)
{
    size_t n = 0;
    for (size_t i = 0; i + 1 < r.toks.size(); ++i) n += r.isWord(i, "CONNECT") && r.isWord(i + 1, "BY");
    return n;
}

}  // namespace

void rewriteHierarchicalQueries(Rewrite& r)
{
    for (;;) {
        std::vector<int> d = tokenDepths(r);
        size_t at = kNone;
        for (size_t i = 0; i + 1 < r.toks.size(); ++i)
            if (r.isWord(i, "CONNECT") && r.isWord(i + 1, "BY") && (at == kNone || d[i] > d[at])) at = i;
        if (at == kNone) break;
        QueryBlock q = findQueryBlock(r, at);
        if (q.select == kNone || q.from == kNone || q.connectBy != at) failAt(r, at, 933, "SQL command not properly ended");
        if (q.from > at) failAt(r, at, 923, "FROM keyword not found where expected");
        size_t before = hierarchyClauses(r);
        Hierarchy(r, q).run();
        // each pass takes one CONNECT BY away, so the loop ends on any input
        if (hierarchyClauses(r) >= before) failAt(r, std::min(at, r.toks.size() - 1), 933, "SQL command not properly ended");
    }
    for (size_t i = 0; i < r.toks.size(); ++i) {
        if (isHierarchyWord(r, i)) failAt(r, i, 1788, "CONNECT BY clause required in this query block");
        if (r.isWord(i, "START") && r.isWord(i + 1, "WITH") && i > 0 && !r.isSym(i - 1, "(") && !r.isSym(i - 1, ","))
            failAt(r, i, 1788, "CONNECT BY clause required in this query block");
    }
}

}  // namespace tvx::oracle::sandbox
