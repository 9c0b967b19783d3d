// INTERVAL literals become the text of their value ("+01-06"); the column types INTERVAL YEAR TO
// MONTH and INTERVAL DAY TO SECOND keep their precisions in a type name SQLite accepts; and a
// RANGE window whose offsets are intervals orders by SBX_RANGE_KEY, in whose units the offsets
// are then plain numbers (SQLite takes only constant numbers there).
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "oracle/drivers/sandbox/functions/interval_values.h"
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

bool isField(const Rewrite& r, size_t i)
{
    for (const char* f : {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"})
        if (r.isWord(i, f)) return true;
    return false;
}

int numberAt(const Rewrite& r, size_t i) { return i < r.toks.size() && r.toks[i].kind == TokenKind::Number ? std::atoi(r.toks[i].out.c_str()) : -1; }

struct Qualifier {
    std::string first, last;
    int leading = kDefaultLeading, fraction = kDefaultFraction;
    size_t end = 0;  // one past the qualifier; 0 when there is none
};

// first [(leading [, fraction])] [TO last [(fraction)]], starting at token k.
Qualifier readQualifier(const Rewrite& r, size_t k)
{
    Qualifier q;
    if (!isField(r, k)) return q;
    q.first = r.toks[k++].key;
    if (r.isSym(k, "(") && numberAt(r, k + 1) >= 0) {
        q.leading = numberAt(r, k + 1);
        k += 2;
        if (r.isSym(k, ",") && numberAt(r, k + 1) >= 0) {
            q.fraction = numberAt(r, k + 1);
            k += 2;
        }
        if (!r.isSym(k++, ")")) return {};
    }
    if (r.isWord(k, "TO") && isField(r, k + 1)) {
        q.last = r.toks[k + 1].key;
        k += 2;
        if (r.isSym(k, "(") && numberAt(r, k + 1) >= 0 && r.isSym(k + 2, ")")) {
            q.fraction = numberAt(r, k + 1);
            k += 3;
        }
    }
    if (q.leading > 9 || q.fraction > 9) return {};
    q.end = k;
    return q;
}

std::string unquoted(const std::string& literal)
{
    std::string s;
    for (size_t i = 1; i + 1 < literal.size(); ++i) {
        s += literal[i];
        if (literal[i] == '\'') ++i;
    }
    return s;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// INTERVAL 'text' qualifier at i: its value's text, and the end of the literal in `end`.
std::optional<std::string> literalAt(const Rewrite& r, size_t i, size_t& end)
{
    if (!r.isWord(i, "INTERVAL") || i + 1 >= r.toks.size() || r.toks[i + 1].kind != TokenKind::String) return std::nullopt;
    Qualifier q = readQualifier(r, i + 2);
    if (!q.end) failAt(r, i + 2, 3001, "unimplemented feature: this INTERVAL qualifier is not supported by the sandbox database");
    try {
        end = q.end;
        return intervalLiteral(unquoted(r.toks[i + 1].out), q.first, q.leading, q.last, q.fraction);
    } catch (const FormatError& e) {
        failAt(r, i + 1, e.code, e.message);
    }
}

// A constant interval at [b, e): a literal or a conversion function of literals.
std::optional<Interval> constantInterval(const Rewrite& r, size_t b, size_t e)
{
    size_t end = 0;
    if (auto text = literalAt(r, b, end)) return end == e ? parseInterval(*text) : std::nullopt;
    bool ym = r.isWord(b, "NUMTOYMINTERVAL") || r.isWord(b, "TO_YMINTERVAL");
    bool ds = r.isWord(b, "NUMTODSINTERVAL") || r.isWord(b, "TO_DSINTERVAL");
    if (!(ym || ds) || !r.isSym(b + 1, "(") || r.closeParen(b + 1) + 1 != e) return std::nullopt;
    bool fromNumber = r.toks[b].key.compare(0, 3, "NUM") == 0;
    try {
        if (fromNumber && r.toks[b + 2].kind == TokenKind::Number && r.isSym(b + 3, ",") && r.toks[b + 4].kind == TokenKind::String &&
            b + 6 == e)
            return numberToInterval(std::atof(r.toks[b + 2].out.c_str()), unquoted(r.toks[b + 4].out), ym);
    } catch (const FormatError& ex) {
        failAt(r, b, ex.code, ex.message);
    }
    if (!fromNumber && r.toks[b + 2].kind == TokenKind::String && b + 4 == e) return textToInterval(unquoted(r.toks[b + 2].out), ym);
    return std::nullopt;
}

bool isIntervalStart(const Rewrite& r, size_t i)
{
    return r.isWord(i, "INTERVAL") || r.isWord(i, "NUMTOYMINTERVAL") || r.isWord(i, "NUMTODSINTERVAL") || r.isWord(i, "TO_YMINTERVAL") ||
           r.isWord(i, "TO_DSINTERVAL");
}

// The window's ( before RANGE at `range`, or kNone.
size_t windowOpen(const Rewrite& r, size_t range)
{
    int depth = 0;
    for (size_t k = range; k-- > 0;) {
        if (r.isSym(k, ")")) ++depth;
        else if (r.isSym(k, "(") && depth-- == 0) return k;
    }
    return kNone;
}

// ORDER BY key RANGE ... interval PRECEDING | FOLLOWING inside OVER (...) at `range`.
void rewriteIntervalWindow(Rewrite& r, size_t range)
{
    size_t open = windowOpen(r, range);
    if (open == kNone) return;
    size_t close = r.closeParen(open);
    std::vector<std::pair<size_t, size_t>> offsets;
    size_t from = range + 1;
    for (size_t k = range + 1; k < close; ++k) {
        if (r.isWord(k, "BETWEEN") || r.isWord(k, "AND")) from = k + 1;
        else if ((r.isWord(k, "PRECEDING") || r.isWord(k, "FOLLOWING")) && isIntervalStart(r, from)) offsets.emplace_back(from, k);
    }
    if (offsets.empty()) return;
    size_t by = findTopLevel(r, open + 1, range, {"ORDER"}) + 1;
    if (!r.isWord(by, "BY")) failAt(r, range, 30485, "missing ORDER BY expression in the window specification");
    size_t keyEnd = findTopLevel(r, by + 1, range, {"ASC", "DESC", "NULLS"});
    if (splitTopLevel(r, by + 1, keyEnd, ",").size() > 1)
        failAt(r, by + 1, 30486, "invalid window aggregation group in the window specification");
    std::string kind;
    for (auto it = offsets.rbegin(); it != offsets.rend(); ++it) {
        auto v = constantInterval(r, it->first, it->second);
        if (!v)
            failAt(r, it->first, 3001,
                   "unimplemented feature: a RANGE offset that is no constant interval is not supported by the sandbox database");
        if (!kind.empty() && kind != (v->yearMonth ? "YM" : "DS"))
            failAt(r, it->first, 932, "inconsistent datatypes: expected INTERVAL got INTERVAL");
        kind = v->yearMonth ? "YM" : "DS";
        char number[40];
        std::snprintf(number, sizeof number, "%.17g", rangeOffset(*v));
        replaceTokens(r, it->first, it->second, TokenBuilder(r.toks[it->first].origin).sql(number).toks);
    }
    TokenBuilder key(r.toks[by + 1].origin);
    key.sql("SBX_RANGE_KEY (").copy(r, by + 1, keyEnd).sql(", '" + kind + "' )");
    replaceTokens(r, by + 1, keyEnd, key.toks);
}

// CREATE / ALTER: INTERVAL YEAR [(p)] TO MONTH, INTERVAL DAY [(p)] TO SECOND [(f)] as one type name.
void rewriteIntervalTypes(Rewrite& r)
{
    if (!r.isWord(0, "CREATE") && !r.isWord(0, "ALTER")) return;
    for (size_t i = 0; i + 1 < r.toks.size(); ++i) {
        if (!r.isWord(i, "INTERVAL") || !(r.isWord(i + 1, "YEAR") || r.isWord(i + 1, "DAY"))) continue;
        Qualifier q = readQualifier(r, i + 1);
        bool ym = q.first == "YEAR" && q.last == "MONTH", ds = q.first == "DAY" && q.last == "SECOND";
        if (!q.end || !(ym || ds)) failAt(r, i, 902, "invalid datatype");
        std::string type = ym ? std::string(kYearToMonthType) + "(" + std::to_string(q.leading) + ")"
                              : std::string(kDayToSecondType) + "(" + std::to_string(q.leading) + ", " + std::to_string(q.fraction) + ")";
        r.replaceWith(i, q.end, type, "INTERVAL");
    }
}

}  // namespace

void rewriteIntervals(Rewrite& r)
{
    rewriteIntervalTypes(r);
    for (size_t i = r.toks.size(); i-- > 0;)
        if (r.isWord(i, "RANGE")) rewriteIntervalWindow(r, i);
    for (size_t i = 0; i < r.toks.size(); ++i) {
        size_t end = 0;
        if (auto text = literalAt(r, i, end)) {
            WTok lit{TokenKind::String, "", quoted(*text), r.toks[i].origin, r.toks[end - 1].originEnd};
            replaceTokens(r, i, end, {lit});
        }
    }
}

}  // namespace tvx::oracle::sandbox
