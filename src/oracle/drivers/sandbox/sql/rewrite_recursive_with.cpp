// A recursive WITH's SEARCH DEPTH | BREADTH FIRST BY keys SET ord and CYCLE cols SET mark TO y
// DEFAULT n. The recursion becomes a CTE of its own that also carries each row's level and, for
// CYCLE, the chain of its ancestors' cycle values; SQLite's priority queue (ORDER BY level DESC or
// level, then the keys) yields the search order, which a row number keeps. The named CTE then
// reads it with the ordering column and the cycle mark added. A row that repeats an ancestor's
// cycle values is marked and not followed further, as Oracle does.
#include <set>

#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

struct Clauses {
    bool search = false, depth = true;
    std::vector<std::pair<size_t, size_t>> keys;  // the BY keys, with ASC | DESC | NULLS ...
    std::string order;                            // SET ord
    std::vector<std::string> cycle;               // CYCLE columns
    std::string mark;                             // SET mark
    std::pair<size_t, size_t> yes{0, 0}, no{0, 0};  // TO y DEFAULT n
    size_t end = 0;
};

// SEARCH ... SET ord [CYCLE ... DEFAULT n] from `k`; end == k when there is neither.
Clauses readClauses(const Rewrite& r, size_t k)
{
    Clauses c;
    c.end = k;
    if (r.isWord(k, "SEARCH")) {
        if (!(r.isWord(k + 1, "DEPTH") || r.isWord(k + 1, "BREADTH")) || !r.isWord(k + 2, "FIRST") || !r.isWord(k + 3, "BY"))
            failAt(r, k + 1, 905, "missing keyword");
        c.search = true;
        c.depth = r.isWord(k + 1, "DEPTH");
        size_t set = k + 4;
        while (set < r.toks.size() && !r.isWord(set, "SET")) ++set;
        c.keys = splitTopLevel(r, k + 4, set, ",");
        if (!r.isName(set + 1)) failAt(r, set, 905, "missing keyword");
        c.order = r.nameAt(set + 1);
        k = c.end = set + 2;
    }
    if (r.isWord(k, "CYCLE")) {
        size_t set = k + 1;
        while (set < r.toks.size() && !r.isWord(set, "SET")) ++set;
        for (auto [b, e] : splitTopLevel(r, k + 1, set, ",")) {
            if (e != b + 1 || !r.isName(b)) failAt(r, b, 904, "invalid identifier");
            c.cycle.push_back(r.nameAt(b));
        }
        if (!r.isName(set + 1) || !r.isWord(set + 2, "TO") || !r.isWord(set + 4, "DEFAULT")) failAt(r, set, 905, "missing keyword");
        c.mark = r.nameAt(set + 1);
        c.yes = {set + 3, set + 4};
        c.no = {set + 5, set + 6};
        c.end = set + 6;
    }
    return c;
}

std::string quoted(const std::string& n) { return "\"" + n + "\""; }

struct Member {
    size_t select, from, end;
    std::vector<std::pair<size_t, size_t>> items;
};

Member memberAt(const Rewrite& r, size_t select, size_t end)
{
    if (!r.isWord(select, "SELECT")) failAt(r, select, 32041, "UNION ALL operation in recursive WITH clause must have only two branches");
    Member m{select, findTopLevel(r, select + 1, end, {"FROM"}), end, {}};
    size_t first = select + 1;
    if (r.isWord(first, "DISTINCT") || r.isWord(first, "UNIQUE")) ++first;
    m.items = splitTopLevel(r, first, m.from, ",");
    return m;
}

class RecursiveWith {
public:
    RecursiveWith(Rewrite& r, size_t name, const Clauses& c) : r_(r), name_(name), c_(c) {}

    std::vector<WTok> build()
    {
        size_t colsOpen = name_ + 1;
        if (!r_.isSym(colsOpen, "(")) failAt(r_, name_, 32039, "recursive WITH clause must have column alias list");
        size_t colsClose = r_.closeParen(colsOpen);
        for (auto [b, e] : splitTopLevel(r_, colsOpen + 1, colsClose, ",")) columns_.push_back(r_.nameAt(b));
        size_t open = colsClose + 2, close = r_.closeParen(open);
        size_t split = kNone;
        for (size_t k = open + 1; k < close; k = operandEnd(r_, k))
            if (r_.isWord(k, "UNION") && r_.isWord(k + 1, "ALL")) split = k;
        if (split == kNone) failAt(r_, open, 32040, "recursive WITH clause must use a UNION ALL operation");
        Member child = memberAt(r_, split + 2, close);
        std::vector<std::pair<size_t, size_t>> operators;  // between the anchor's branches
        std::vector<Member> anchors = anchorMembers(open + 1, split, operators);
        anchors.push_back(child);
        for (const Member& m : anchors)
            if (m.items.size() != columns_.size()) failAt(r_, open, 1789, "query block has incorrect number of result columns");
        anchors.pop_back();
        rec_ = "SBX_REC_" + r_.nameAt(name_);
        TokenBuilder t(r_.toks[name_].origin);
        t.sql(quoted(rec_) + " (");
        for (const std::string& c : columns_) t.sql(quoted(c) + " ,");
        t.sql("\"SBX_LEVEL\"" + std::string(cycles() ? ", \"SBX_CHAIN\" , " + quoted(c_.mark) : "") + " ) AS (");
        for (size_t a = 0; a < anchors.size(); ++a) {
            if (a) t.copy(r_, operators[a - 1].first, operators[a - 1].second);
            addAnchor(t, anchors[a]);
        }
        t.sql("UNION ALL");
        addChild(t, child);
        addOrder(t);
        t.sql(") ,").copy(r_, name_, name_ + 1).sql("(");
        for (const std::string& c : columns_) t.sql(quoted(c) + (&c == &columns_.back() ? "" : " ,"));
        if (c_.search) t.sql(", " + quoted(c_.order));
        if (cycles()) t.sql(", " + quoted(c_.mark));
        t.sql(") AS ( SELECT");
        for (const std::string& c : columns_) t.sql(quoted(c) + (&c == &columns_.back() ? "" : " ,"));
        if (c_.search) t.sql(", ROW_NUMBER() OVER ()");
        if (cycles()) t.sql(", " + quoted(c_.mark));
        t.sql("FROM " + quoted(rec_) + " )");
        return t.toks;
    }

private:
    bool cycles() const { return !c_.cycle.empty(); }

    // The anchor's query blocks in [b, e), which UNION [ALL], INTERSECT or MINUS may combine.
    std::vector<Member> anchorMembers(size_t b, size_t e, std::vector<std::pair<size_t, size_t>>& operators)
    {
        std::vector<Member> members;
        for (;;) {
            size_t op = findTopLevel(r_, b, e, {"UNION", "INTERSECT", "MINUS", "EXCEPT"});
            members.push_back(memberAt(r_, b, op));
            if (op >= e) return members;
            size_t next = op + (r_.isWord(op + 1, "ALL") ? 2 : 1);
            operators.emplace_back(op, next);
            b = next;
        }
    }

    // The text of the cycle columns of a row whose items are `m.items`, NULLs alike.
    std::vector<WTok> cycleKey(const Member& m)
    {
        TokenBuilder t(r_.toks[m.select].origin);
        t.sql("char(1)");
        for (const std::string& c : c_.cycle) {
            size_t at = column(c, m.select);
            t.sql("|| quote (").add(renamed(m.items[at].first, m.items[at].second)).sql(") || char(1)");
        }
        return t.toks;
    }

    size_t column(const std::string& name, size_t at)
    {
        for (size_t i = 0; i < columns_.size(); ++i)
            if (columns_[i] == name) return i;
        failAt(r_, at, 904, quoted(name) + ": invalid identifier");
    }

    // Tokens [b, e) with the CTE's own name turned into the recursion's.
    std::vector<WTok> renamed(size_t b, size_t e)
    {
        std::vector<WTok> out(r_.toks.begin() + static_cast<long>(b), r_.toks.begin() + static_cast<long>(e));
        for (size_t k = 0; k < out.size(); ++k)
            if (r_.isName(b + k) && r_.nameAt(b + k) == r_.nameAt(name_) && !(b + k > 0 && r_.isSym(b + k - 1, ".")))
                out[k] = WTok{TokenKind::QuotedName, "", quoted(rec_), out[k].origin, out[k].originEnd};
        return out;
    }

    void addItems(TokenBuilder& t, const Member& m)
    {
        for (auto [b, e] : m.items) t.add(renamed(b, e)).sql(",");
    }

    void addAnchor(TokenBuilder& t, const Member& m)
    {
        t.copy(r_, m.select, m.items.front().first);
        addItems(t, m);
        t.sql("0");
        if (cycles()) t.sql(",").add(cycleKey(m)).sql(",").copy(r_, c_.no.first, c_.no.second);
        t.copy(r_, m.from, m.end);
    }

    // The name the recursive member reads its parent rows by: the CTE's alias there, or its name.
    std::string parentName(const Member& m)
    {
        static const std::set<std::string> notAlias = {"WHERE", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "ON", "USING", "NATURAL"};
        for (size_t k = m.from + 1; k < m.end; ++k)
            if (r_.isName(k) && r_.nameAt(k) == r_.nameAt(name_) && !r_.isSym(k - 1, "."))
                return r_.isName(k + 1) && !(r_.toks[k + 1].kind == TokenKind::Word && notAlias.count(r_.toks[k + 1].key))
                           ? r_.toks[k + 1].out
                           : quoted(rec_);
        failAt(r_, m.select, 3001,
               "unimplemented feature: SEARCH or CYCLE of a WITH whose second branch does not read it is not supported by the "
               "sandbox database");
    }

    void addChild(TokenBuilder& t, const Member& m)
    {
        std::string parent = parentName(m);
        t.copy(r_, m.select, m.items.front().first);
        addItems(t, m);
        t.sql(parent + ".\"SBX_LEVEL\" + 1");
        if (cycles()) {
            std::vector<WTok> key = cycleKey(m);
            t.sql(", " + parent + ".\"SBX_CHAIN\" ||").add(key).sql(", CASE WHEN instr ( " + parent + ".\"SBX_CHAIN\" ,").add(key);
            t.sql(") > 0 THEN").copy(r_, c_.yes.first, c_.yes.second).sql("ELSE").copy(r_, c_.no.first, c_.no.second).sql("END");
        }
        size_t where = findTopLevel(r_, m.from, m.end, {"WHERE"});
        t.add(renamed(m.from, where));
        if (!cycles()) {
            t.add(renamed(where, m.end));
            return;
        }
        // a marked row's children are not followed
        t.sql("WHERE " + parent + "." + quoted(c_.mark) + " =").copy(r_, c_.no.first, c_.no.second);
        if (where < m.end) t.sql("AND (").add(renamed(where + 1, m.end)).sql(")");
    }

    void addOrder(TokenBuilder& t)
    {
        if (!c_.search) return;
        t.sql("ORDER BY " + std::to_string(columns_.size() + 1) + (c_.depth ? " DESC" : ""));
        for (auto [b, e] : c_.keys) {
            if (!r_.isName(b)) failAt(r_, b, 904, "invalid identifier");
            t.sql(", " + std::to_string(column(r_.nameAt(b), b) + 1)).copy(r_, b + 1, e);
        }
    }

    Rewrite& r_;
    size_t name_;
    const Clauses& c_;
    std::vector<std::string> columns_;
    std::string rec_;
};

}  // namespace

void rewriteRecursiveWith(Rewrite& r)
{
    for (size_t i = 0; i < r.toks.size(); ++i) {
        if (!r.isSym(i, ")") || !(r.isWord(i + 1, "SEARCH") || r.isWord(i + 1, "CYCLE"))) continue;
        Clauses c = readClauses(r, i + 1);
        if (c.end == i + 1) continue;
        // name (columns) AS ( ... ) before the clauses
        size_t open = 0;
        for (int depth = 0, k = static_cast<int>(i); k >= 0; --k) {
            if (r.isSym(static_cast<size_t>(k), ")")) ++depth;
            else if (r.isSym(static_cast<size_t>(k), "(") && --depth == 0) { open = static_cast<size_t>(k); break; }
        }
        if (open < 2 || !r.isWord(open - 1, "AS")) failAt(r, i + 1, 933, "SQL command not properly ended");
        size_t name = open - 2;
        if (r.isSym(name, ")")) {
            for (int depth = 0; name > 0; --name) {
                if (r.isSym(name, ")")) ++depth;
                else if (r.isSym(name, "(") && --depth == 0) break;
            }
            --name;
        }
        if (!r.isName(name)) failAt(r, name, 933, "SQL command not properly ended");
        RecursiveWith w(r, name, c);
        std::vector<WTok> with = w.build();
        replaceTokens(r, name, c.end, with);
        i = name + with.size() - 1;
    }
}

}  // namespace tvx::oracle::sandbox
