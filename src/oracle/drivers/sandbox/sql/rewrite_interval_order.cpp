// Intervals travel as text whose bytes do not sort as their values; interval columns, literals
// and conversions carry the interval collation. Expressions that may give an interval but drop
// the collation get it back where their values are sorted, grouped or compared: the arithmetic
// calls, and the choices among values (CASE, NVL, DECODE, COALESCE, GREATEST, LEAST ...).
#include <algorithm>
#include <set>

#include "oracle/drivers/sandbox/functions/interval_collation.h"
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

struct Place {
    bool ordering = false;  // a select list, GROUP BY or ORDER BY
    bool locked = false;    // inside the parentheses of IN, EXISTS, ANY / ALL or a comparison
};

// Per token: where it stands. A collation in a condition or in the parentheses of a locker
// would keep SQLite from an index.
std::vector<Place> places(const Rewrite& r)
{
    static const std::set<std::string> conditions = {"WHERE", "HAVING", "ON", "SET", "VALUES", "START", "CONNECT", "USING", "FROM"};
    static const std::set<std::string> lockers = {"IN", "EXISTS", "ANY", "ALL", "SOME", "=", "<>", "<", ">", "<=", ">="};
    std::vector<Place> stack(1);
    std::vector<Place> out(r.toks.size());
    for (size_t i = 0; i < r.toks.size(); ++i) {
        const WTok& t = r.toks[i];
        if (r.isSym(i, "(")) {
            Place inner = stack.back();
            inner.locked = inner.locked || (i > 0 && lockers.count(r.toks[i - 1].key));
            stack.push_back(inner);
        } else if (r.isSym(i, ")") && stack.size() > 1) {
            stack.pop_back();
        } else if (t.kind == TokenKind::Word) {
            if (t.key == "SELECT" || t.key == "GROUP" || t.key == "ORDER") stack.back().ordering = true;
            else if (conditions.count(t.key)) stack.back().ordering = false;
        }
        out[i] = stack.back();
    }
    return out;
}

bool sortedHere(const Place& p) { return p.ordering && !p.locked; }

bool isArithmetic(const Rewrite& r, size_t i)
{
    return (r.isWord(i, "SBX_PLUS") || r.isWord(i, "SBX_MINUS") || r.isWord(i, "SBX_MUL") || r.isWord(i, "SBX_DIV")) && r.isSym(i + 1, "(");
}

// One past a choice among values starting at i (a CASE or a call of NVL, DECODE ...), or 0.
size_t choiceEnd(const Rewrite& r, size_t i)
{
    static const std::set<std::string> choosers = {"NVL", "NVL2", "DECODE", "COALESCE", "GREATEST", "LEAST", "NULLIF"};
    if (r.toks[i].kind != TokenKind::Word || (i > 0 && r.isSym(i - 1, "."))) return 0;
    if (r.toks[i].key == "CASE") {
        for (size_t k = i + 1, depth = 1; k < r.toks.size(); ++k)
            if (r.isWord(k, "CASE")) ++depth;
            else if (r.isWord(k, "END") && --depth == 0) return k + 1;
        return 0;
    }
    if (!choosers.count(r.toks[i].key) || !r.isSym(i + 1, "(")) return 0;
    size_t close = r.closeParen(i + 1);
    return close < r.toks.size() ? close + 1 : 0;
}

bool isComparison(const Rewrite& r, size_t i)
{
    for (const char* op : {"=", "<>", "<", ">", "<=", ">="})
        if (r.isSym(i, op)) return true;
    return false;
}

// A column as written (c, t.c, s.t.c): compared with it, a value takes the column's collation.
bool isColumn(const Rewrite& r, size_t b, size_t e)
{
    if (e <= b || (e - b) % 2 == 0) return false;
    for (size_t k = b; k < e; ++k)
        if ((k - b) % 2 == 0 ? !r.isName(k) || r.toks[k].key == "NULL" : !r.isSym(k, ".")) return false;
    return true;
}

// Whether the choice at [b, e) is compared with something other than a column.
bool comparedWithValue(const Rewrite& r, size_t b, size_t e)
{
    if (e < r.toks.size() && (isComparison(r, e) || r.isWord(e, "BETWEEN")))
        return !isColumn(r, e + 1, std::min(operandEnd(r, e + 1), r.toks.size()));
    if (b >= 2 && isComparison(r, b - 1)) return !isColumn(r, operandStart(r, b - 2), b - 1);
    return false;
}

void insertCollations(Rewrite& r, std::vector<size_t> ends)
{
    std::sort(ends.rbegin(), ends.rend());
    for (size_t end : ends) {
        size_t o = r.toks[end - 1].originEnd;
        r.toks.insert(r.toks.begin() + static_cast<long>(end),
                      {WTok{TokenKind::Word, "COLLATE", "COLLATE", o, o}, WTok{TokenKind::Word, kIntervalCollation, kIntervalCollation, o, o}});
    }
}

}  // namespace

// The outermost arithmetic calls of select lists, GROUP BY and ORDER BY compare through the
// interval collation: a difference of timestamps or a product of an interval column sorts by
// its value, not by its shown text.
void collateArithmetic(Rewrite& r)
{
    std::vector<Place> at = places(r);
    std::vector<size_t> ends;
    for (size_t i = 0; i < r.toks.size(); ++i) {
        if (!sortedHere(at[i]) || !isArithmetic(r, i)) continue;
        size_t close = r.closeParen(i + 1);
        if (close >= r.toks.size()) break;
        ends.push_back(close + 1);
        i = close;
    }
    insertCollations(r, ends);
}

// Choices where they are sorted or grouped, and in a condition where they are compared with a
// value that is no column (a column's own collation governs there, and keeps its index).
void collateChoices(Rewrite& r)
{
    std::vector<Place> at = places(r);
    std::vector<size_t> ends;
    for (size_t i = 0; i < r.toks.size(); ++i) {
        size_t end = at[i].locked ? 0 : choiceEnd(r, i);
        if (end && (at[i].ordering || comparedWithValue(r, i, end))) ends.push_back(end);
    }
    insertCollations(r, ends);
}

}  // namespace tvx::oracle::sandbox
