// INTERVAL literals become the text of their value ("+01-06"); the column types INTERVAL YEAR TO
// MONTH and INTERVAL DAY TO SECOND keep their precisions in a type name SQLite accepts; and a
// RANGE window whose offsets are intervals orders by SBX_RANGE_KEY, in whose units the offsets
// are then plain numbers (SQLite takes only constant numbers there).
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>

#include "oracle/drivers/sandbox/functions/interval_collation.h"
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

// NUMTOYMINTERVAL | NUMTODSINTERVAL(n, 'unit') at [b, e) whose n is made of numbers, bind
// variables, + - * and parentheses: the offset in SBX_RANGE_KEY's seconds as SQL text that
// SQLite takes as a constant (it refuses any function there), with its kind in `yearMonth`.
std::optional<std::string> scaledOffset(const Rewrite& r, size_t b, size_t e, bool& yearMonth)
{
    yearMonth = r.isWord(b, "NUMTOYMINTERVAL");
    if (!(yearMonth || r.isWord(b, "NUMTODSINTERVAL")) || !r.isSym(b + 1, "(") || r.closeParen(b + 1) + 1 != e) return std::nullopt;
    auto args = splitTopLevel(r, b + 2, e - 1, ",");
    if (args.size() != 2 || args[1].second != args[1].first + 1 || r.toks[args[1].first].kind != TokenKind::String) return std::nullopt;
    for (size_t k = args[0].first; k < args[0].second; ++k) {
        TokenKind kind = r.toks[k].kind;
        bool symbol = r.isSym(k, "+") || r.isSym(k, "-") || r.isSym(k, "*") || r.isSym(k, "(") || r.isSym(k, ")");
        if (kind != TokenKind::Number && kind != TokenKind::Bind && !symbol) return std::nullopt;
    }
    try {
        char unit[40];
        std::snprintf(unit, sizeof unit, "%.17g", rangeOffset(numberToInterval(1, unquoted(r.toks[args[1].first].out), yearMonth)));
        return "( ( " + r.text(args[0].first, args[0].second) + " ) * " + unit + " )";
    } catch (const FormatError& ex) {
        failAt(r, args[1].first, ex.code, ex.message);
    }
}

const char* const kIntervalFunctions[] = {"NUMTOYMINTERVAL", "NUMTODSINTERVAL", "TO_YMINTERVAL", "TO_DSINTERVAL"};

bool isIntervalStart(const Rewrite& r, size_t i)
{
    if (r.isWord(i, "INTERVAL")) return true;
    for (const char* f : kIntervalFunctions)
        if (r.isWord(i, f)) return true;
    return false;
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
        bool yearMonth = false;
        std::optional<std::string> offset;
        if (auto v = constantInterval(r, it->first, it->second)) {
            char number[40];
            std::snprintf(number, sizeof number, "%.17g", rangeOffset(*v));
            offset = number;
            yearMonth = v->yearMonth;
        } else {
            offset = scaledOffset(r, it->first, it->second, yearMonth);
        }
        if (!offset)
            failAt(r, it->first, 3001,
                   "unimplemented feature: a RANGE offset that is no constant interval is not supported by the sandbox database");
        if (!kind.empty() && kind != (yearMonth ? "YM" : "DS"))
            failAt(r, it->first, 932, "inconsistent datatypes: expected INTERVAL got INTERVAL");
        kind = yearMonth ? "YM" : "DS";
        // one token: the operators in it must stay SQLite's own for the offset to be a constant
        r.replaceWith(it->first, it->second, *offset);
    }
    TokenBuilder key(r.toks[by + 1].origin);
    key.sql("SBX_RANGE_KEY (").copy(r, by + 1, keyEnd).sql(", '" + kind + "' )");
    replaceTokens(r, by + 1, keyEnd, key.toks);
}

// An interval-valued expression at [b, e) compares by value: ( expr COLLATE SBX_INTERVAL ).
void collate(Rewrite& r, size_t b, size_t e, TokenBuilder t)
{
    t.sql(std::string("COLLATE ") + kIntervalCollation + " )");
    replaceTokens(r, b, e, t.toks);
}

std::string typeCode(const Qualifier& q) { return q.first == "YEAR" ? "'YM'" : "'DS'"; }

bool wholeType(const Qualifier& q) { return q.end && ((q.first == "YEAR" && q.last == "MONTH") || (q.first == "DAY" && q.last == "SECOND")); }

std::string precisions(const Qualifier& q) { return ", " + std::to_string(q.leading) + ", " + std::to_string(q.fraction) + " )"; }

// CAST(value AS INTERVAL YEAR TO MONTH | DAY TO SECOND): SBX_CAST_INTERVAL.
void rewriteIntervalCasts(Rewrite& r)
{
    for (size_t i = r.toks.size(); i-- > 0;) {
        if (!r.isWord(i, "CAST") || !r.isSym(i + 1, "(")) continue;
        size_t close = r.closeParen(i + 1);
        size_t as = findTopLevel(r, i + 2, close, {"AS"});
        if (as >= close || !r.isWord(as + 1, "INTERVAL")) continue;
        Qualifier q = readQualifier(r, as + 2);
        if (!wholeType(q) || q.end != close) failAt(r, as + 1, 902, "invalid datatype");
        TokenBuilder t(r.toks[i].origin);
        t.sql("( SBX_CAST_INTERVAL (").copy(r, i + 2, as).sql(", " + typeCode(q) + precisions(q));
        collate(r, i, close + 1, t);
    }
}

// The last binary - outside parentheses in [b, e), or kNone.
size_t lastBinaryMinus(const Rewrite& r, size_t b, size_t e)
{
    size_t found = kNone;
    int depth = 0;
    for (size_t k = b; k < e; ++k) {
        if (r.isSym(k, "(")) ++depth;
        else if (r.isSym(k, ")")) --depth;
        else if (depth == 0 && k > b && r.isSym(k, "-") && endsOperand(r, k - 1)) found = k;
    }
    return found;
}

// (a - b) DAY [(p)] TO SECOND [(f)] | YEAR [(p)] TO MONTH: the difference of two datetimes as
// that interval, SBX_INTERVAL_DIFF.
void rewriteIntervalExpressions(Rewrite& r)
{
    for (size_t i = r.toks.size(); i-- > 1;) {
        if (!r.isSym(i - 1, ")") || !(r.isWord(i, "DAY") || r.isWord(i, "YEAR"))) continue;
        Qualifier q = readQualifier(r, i);
        if (!wholeType(q)) continue;
        size_t open = i - 1;
        for (int depth = 0; open-- > 0;) {
            if (r.isSym(open, ")")) ++depth;
            else if (r.isSym(open, "(") && depth-- == 0) break;
        }
        if (open == kNone) continue;
        size_t minus = lastBinaryMinus(r, open + 1, i - 1);
        if (minus == kNone) failAt(r, i, 3001, "unimplemented feature: an interval expression without a difference of datetimes is not supported by the sandbox database");
        TokenBuilder t(r.toks[open].origin);
        t.sql("( SBX_INTERVAL_DIFF (").copy(r, open + 1, minus).sql(",").copy(r, minus + 1, i - 1).sql(", " + typeCode(q) + precisions(q));
        collate(r, open, q.end, t);
        i = open + 1;
    }
}

// CREATE / ALTER: INTERVAL YEAR [(p)] TO MONTH, INTERVAL DAY [(p)] TO SECOND [(f)] as one type
// name, compared by value.
void rewriteIntervalTypes(Rewrite& r)
{
    if (!r.isWord(0, "CREATE") && !r.isWord(0, "ALTER")) return;
    for (size_t i = 0; i + 1 < r.toks.size(); ++i) {
        if (!r.isWord(i, "INTERVAL") || !(r.isWord(i + 1, "YEAR") || r.isWord(i + 1, "DAY"))) continue;
        Qualifier q = readQualifier(r, i + 1);
        if (!wholeType(q)) failAt(r, i, 902, "invalid datatype");
        bool ym = q.first == "YEAR";
        std::string type = ym ? std::string(kYearToMonthType) + "(" + std::to_string(q.leading) + ")"
                              : std::string(kDayToSecondType) + "(" + std::to_string(q.leading) + ", " + std::to_string(q.fraction) + ")";
        r.replaceWith(i, q.end, type + " COLLATE " + kIntervalCollation, "INTERVAL");
    }
}

bool unaryMinus(const Rewrite& r, size_t i) { return r.isSym(i, "-") && (i == 0 || !endsOperand(r, i - 1)); }

// The value of a literal after a unary minus, negated.
std::string negated(const std::string& text)
{
    auto v = parseInterval(text);
    if (!v || (!v->months && !v->seconds && !v->nanos)) return text;
    return (text[0] == '-' ? "+" : "-") + text.substr(1);
}

// Literals become their value's text; the conversion functions' results compare by value; a
// unary minus before either negates the interval.
void rewriteIntervalValues(Rewrite& r)
{
    for (size_t i = 0; i < r.toks.size(); ++i) {
        size_t end = 0;
        bool minus = i > 0 && unaryMinus(r, i - 1);
        size_t b = minus ? i - 1 : i;
        if (auto text = literalAt(r, i, end)) {
            collate(r, b, end, TokenBuilder(r.toks[b].origin).sql("( " + quoted(minus ? negated(*text) : *text)));
            i = b + 4;
        } else if (isIntervalStart(r, i) && r.isSym(i + 1, "(")) {
            size_t close = r.closeParen(i + 1);
            TokenBuilder t(r.toks[b].origin);
            t.sql(minus ? "( SBX_MUL (" : "(").copy(r, i, close + 1).sql(minus ? ", -1 )" : "");
            collate(r, b, close + 1, std::move(t));
            i = b + (minus ? 3 : 1);
        }
    }
}

}  // namespace

std::vector<std::string> intervalWords()
{
    std::vector<std::string> words = {"INTERVAL", "RANGE", "DAY", "YEAR"};
    words.insert(words.end(), std::begin(kIntervalFunctions), std::end(kIntervalFunctions));
    return words;
}

void rewriteIntervals(Rewrite& r)
{
    rewriteIntervalCasts(r);
    rewriteIntervalExpressions(r);
    rewriteIntervalTypes(r);
    for (size_t i = r.toks.size(); i-- > 0;)
        if (r.isWord(i, "RANGE")) rewriteIntervalWindow(r, i);
    rewriteIntervalValues(r);
}

}  // namespace tvx::oracle::sandbox
