#include "oracle/drivers/sandbox/functions/sql_functions.h"

#include "oracle/drivers/sandbox/functions/interval_collation.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <vector>
#include <cstring>
#include <string>
#include <string_view>

#include "oracle/drivers/sandbox/functions/decimal_rounding.h"
#include "oracle/drivers/sandbox/functions/interval_functions.h"
#include "oracle/drivers/sandbox/functions/interval_values.h"
#include "oracle/drivers/sandbox/functions/nls_parameters.h"
#include "oracle/drivers/sandbox/functions/oracle_format.h"
#include "oracle/drivers/sandbox/session_context.h"
#include "oracle/drivers/sandbox/functions/sql_function_values.h"
#include "oracle/drivers/sandbox/functions/sys_context.h"
#include "oracle/drivers/sandbox/functions/time_zones.h"
#include "oracle/drivers/sandbox/sql/sql_lexer.h"

namespace tvx::oracle::sandbox {
namespace {

SessionContext* ctxOf(sqlite3_context* c) { return static_cast<SessionContext*>(sqlite3_user_data(c)); }

// A number argument: numbers as they are, text converted like Oracle (ORA-01722 when it is none).
bool numberArg(sqlite3_context* c, sqlite3_value* v, double& out)
{
    int t = sqlite3_value_type(v);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        out = sqlite3_value_double(v);
        return true;
    }
    auto n = toNumber(textOf(v));
    if (!n) {
        resultError(c, 1722, "invalid number");
        return false;
    }
    out = *n;
    return true;
}

bool dateArg(sqlite3_value* v, DateTime& out)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT) return false;
    auto d = parseIsoDate(textOf(v));
    if (!d) return false;
    out = *d;
    return true;
}

// Code points of a UTF-8 text.
std::vector<size_t> charStarts(std::string_view s)
{
    std::vector<size_t> starts;
    starts.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
    return starts;
}

std::string substrChars(std::string_view s, const std::vector<size_t>& starts, size_t from, size_t count)
{
    if (from >= starts.size()) return {};
    size_t end = from + count >= starts.size() ? s.size() : starts[from + count];
    return std::string(s.substr(starts[from], end - starts[from]));
}

// The display text Oracle converts a value to in string contexts.
std::string valueAsText(SessionContext* ctx, sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return std::to_string(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return formatNumber(sqlite3_value_double(v));
    default: {
        std::string_view t = textOf(v);
        if (t.size() == 19 && looksLikeIsoDate(t)) {
            try {
                return formatDate(*parseIsoDate(t), ctx->nlsDateFormat);
            } catch (const FormatError&) {
            }
        }
        return std::string(t);
    }
    }
}

void fnNvl(sqlite3_context* c, int, sqlite3_value** a) { sqlite3_result_value(c, isNull(a[0]) ? a[1] : a[0]); }
void fnNvl2(sqlite3_context* c, int, sqlite3_value** a) { sqlite3_result_value(c, isNull(a[0]) ? a[2] : a[1]); }

bool sameValue(sqlite3_value* x, sqlite3_value* y)
{
    if (isNull(x) || isNull(y)) return isNull(x) && isNull(y);
    int tx = sqlite3_value_type(x), ty = sqlite3_value_type(y);
    bool nx = tx == SQLITE_INTEGER || tx == SQLITE_FLOAT, ny = ty == SQLITE_INTEGER || ty == SQLITE_FLOAT;
    if (nx && ny) return sqlite3_value_double(x) == sqlite3_value_double(y);
    if (nx != ny) {
        auto a = toNumber(textOf(nx ? y : x));
        return a && *a == sqlite3_value_double(nx ? x : y);
    }
    return compareIntervalTexts(textOf(x), textOf(y)) == 0;  // intervals of other precisions by value
}

void fnDecode(sqlite3_context* c, int n, sqlite3_value** a)
{
    if (n < 3) return resultError(c, 938, "not enough arguments for function");
    for (int i = 1; i + 1 < n; i += 2)
        if (sameValue(a[0], a[i])) return sqlite3_result_value(c, a[i + 1]);
    if (n % 2 == 0) sqlite3_result_value(c, a[n - 1]);
    else sqlite3_result_null(c);
}

void fnToChar(sqlite3_context* c, int n, sqlite3_value** a)
{
    SessionContext* ctx = ctxOf(c);
    if (isNull(a[0])) return sqlite3_result_null(c);
    try {
        int t = sqlite3_value_type(a[0]);
        std::string fmt = n > 1 && !isNull(a[1]) ? std::string(textOf(a[1])) : std::string();
        NlsParameters nls = n > 2 && !isNull(a[2]) ? parseNlsParameters(textOf(a[2])) : NlsParameters{};
        if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
            double v = sqlite3_value_double(a[0]);
            return resultText(c, fmt.empty() ? formatNumber(v) : withNlsCharacters(formatNumberModel(v, fmt), fmt, nls));
        }
        std::string_view text = textOf(a[0]);
        if (auto z = parseZoned(text))
            return resultText(c, formatDate(z->local, withZoneElements(fmt.empty() ? timestampTzFormat(*ctx) : fmt, *z)));
        if (auto d = parseIsoDate(text); d && text.size() >= 19)
            return resultText(c, formatDate(*d, fmt.empty() ? (text.size() > 19 ? ctx->nlsTimestampFormat : ctx->nlsDateFormat) : fmt));
        if (!fmt.empty()) {
            double v = parseNumber(text);
            return resultText(c, withNlsCharacters(formatNumberModel(v, fmt), fmt, nls));
        }
        resultText(c, std::string(text));
    } catch (const FormatError& e) {
        resultError(c, e.code, e.message);
    }
}

void fnToDate(sqlite3_context* c, int n, sqlite3_value** a)
{
    SessionContext* ctx = ctxOf(c);
    if (isNull(a[0])) return sqlite3_result_null(c);
    std::string_view text = textOf(a[0]);
    try {
        if (n > 2 && !isNull(a[2])) parseNlsParameters(textOf(a[2]));  // the date language must be one the sandbox knows
        if (n < 2 || isNull(a[1])) {
            if (auto d = parseIsoDate(text); d && text.size() >= 19) return resultText(c, isoDate(*d));
            return resultText(c, isoDate(parseDate(text, ctx->nlsDateFormat)));
        }
        resultText(c, isoDate(parseDate(text, textOf(a[1]))));
    } catch (const FormatError& e) {
        resultError(c, e.code, e.message);
    }
}

// Text as a timestamp: ISO as stored, else by the session's timestamp format, else its date
// format (a date given for a TIMESTAMP column).
DateTime timestampOf(SessionContext* ctx, std::string_view text)
{
    if (auto d = parseIsoDate(text); d && text.size() >= 19) return *d;
    try {
        return parseDate(text, ctx->nlsTimestampFormat);
    } catch (const FormatError&) {
        try {
            return parseDate(text, ctx->nlsDateFormat);
        } catch (const FormatError&) {
        }
        throw;
    }
}

void fnToTimestamp(sqlite3_context* c, int n, sqlite3_value** a)
{
    if (isNull(a[0])) return sqlite3_result_null(c);
    try {
        if (n > 2 && !isNull(a[2])) parseNlsParameters(textOf(a[2]));
        DateTime d = n < 2 || isNull(a[1]) ? timestampOf(ctxOf(c), textOf(a[0])) : parseDate(textOf(a[0]), textOf(a[1]));
        resultText(c, isoTimestamp(d));
    } catch (const FormatError& e) {
        resultError(c, e.code, e.message);
    }
}

// SBX_TIMESTAMP(value, precision): a TIMESTAMP(precision) column's form of a value.
void fnTimestampValue(sqlite3_context* c, int, sqlite3_value** a)
{
    if (sqlite3_value_type(a[0]) != SQLITE_TEXT) return sqlite3_result_value(c, a[0]);
    try {
        DateTime d = timestampOf(ctxOf(c), textOf(a[0]));
        resultText(c, isoTimestamp(withFraction(d, d.fraction, 9, sqlite3_value_int(a[1]))));
    } catch (const FormatError& e) {
        resultError(c, e.code, e.message);
    }
}

// TO_NUMBER's third argument, NLS_NUMERIC_CHARACTERS = 'dg': the text's decimal and group
// characters become the session's (. and ,), which the format model's D and G read.
std::string withSessionNumericCharacters(const std::string& text, std::string_view nlsText)
{
    NlsParameters nls = parseNlsParameters(nlsText);
    if (!nls.numericCharacters) return text;
    char decimal = (*nls.numericCharacters)[0], group = (*nls.numericCharacters)[1];
    std::string out = text;
    for (char& ch : out) {
        if (ch == decimal) ch = '.';
        else if (ch == group) ch = ',';
    }
    return out;
}

void fnToNumber(sqlite3_context* c, int n, sqlite3_value** a)
{
    if (isNull(a[0])) return sqlite3_result_null(c);
    int t = sqlite3_value_type(a[0]);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) return sqlite3_result_value(c, a[0]);
    try {
        std::string text(textOf(a[0]));
        if (n > 2 && !isNull(a[2])) text = withSessionNumericCharacters(text, textOf(a[2]));
        resultNumber(c, parseNumber(text, n > 1 ? textOf(a[1]) : std::string_view()));
    } catch (const FormatError& e) {
        resultError(c, e.code, e.message);
    }
}

void fnSubstr(sqlite3_context* c, int n, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1]) || (n > 2 && isNull(a[2]))) return sqlite3_result_null(c);
    std::string s = valueAsText(ctxOf(c), a[0]);
    auto starts = charStarts(s);
    long long len = static_cast<long long>(starts.size());
    double p;
    if (!numberArg(c, a[1], p)) return;
    long long pos = static_cast<long long>(std::trunc(p));
    if (pos == 0) pos = 1;
    if (pos < 0) pos = len + pos + 1;
    if (pos < 1 || pos > len) return sqlite3_result_null(c);
    long long count = len - pos + 1;
    if (n > 2) {
        double k;
        if (!numberArg(c, a[2], k)) return;
        if (k < 1) return sqlite3_result_null(c);
        count = std::min<long long>(count, static_cast<long long>(std::trunc(k)));
    }
    resultText(c, substrChars(s, starts, static_cast<size_t>(pos - 1), static_cast<size_t>(count)));
}

void fnInstr(sqlite3_context* c, int n, sqlite3_value** a)
{
    for (int i = 0; i < n; ++i)
        if (isNull(a[i])) return sqlite3_result_null(c);
    std::string s = valueAsText(ctxOf(c), a[0]);
    std::string sub = valueAsText(ctxOf(c), a[1]);
    double p = 1, o = 1;
    if (n > 2 && !numberArg(c, a[2], p)) return;
    if (n > 3 && !numberArg(c, a[3], o)) return;
    if (o < 1) return resultError(c, 1428, "argument '" + formatNumber(o) + "' is out of range");
    auto starts = charStarts(s);
    long long len = static_cast<long long>(starts.size());
    long long pos = static_cast<long long>(p);
    long long occurrence = static_cast<long long>(o);
    if (pos == 0 || sub.empty()) return sqlite3_result_int(c, 0);
    auto byteToChar = [&](size_t b) { return static_cast<long long>(std::lower_bound(starts.begin(), starts.end(), b) - starts.begin()); };
    if (pos > 0) {
        if (pos > len) return sqlite3_result_int(c, 0);
        size_t from = starts[pos - 1];
        for (;;) {
            size_t f = s.find(sub, from);
            if (f == std::string::npos) return sqlite3_result_int(c, 0);
            if (--occurrence == 0) return sqlite3_result_int64(c, byteToChar(f) + 1);
            from = f + 1;
        }
    }
    long long startChar = len + pos;  // 0-based char where the backwards search starts
    if (startChar < 0) return sqlite3_result_int(c, 0);
    size_t from = starts[static_cast<size_t>(startChar)];
    for (;;) {
        size_t f = s.rfind(sub, from);
        if (f == std::string::npos) return sqlite3_result_int(c, 0);
        if (--occurrence == 0) return sqlite3_result_int64(c, byteToChar(f) + 1);
        if (f == 0) return sqlite3_result_int(c, 0);
        from = f - 1;
    }
}

void pad(sqlite3_context* c, int n, sqlite3_value** a, bool left)
{
    if (isNull(a[0]) || isNull(a[1]) || (n > 2 && isNull(a[2]))) return sqlite3_result_null(c);
    std::string s = valueAsText(ctxOf(c), a[0]);
    double w;
    if (!numberArg(c, a[1], w)) return;
    long long width = static_cast<long long>(w);
    if (width <= 0) return sqlite3_result_null(c);
    std::string p = n > 2 ? valueAsText(ctxOf(c), a[2]) : std::string(" ");
    auto starts = charStarts(s);
    if (static_cast<long long>(starts.size()) >= width)
        return resultText(c, substrChars(s, starts, 0, static_cast<size_t>(width)));
    if (p.empty()) return sqlite3_result_null(c);
    auto pstarts = charStarts(p);
    size_t need = static_cast<size_t>(width) - starts.size();
    std::string fill;
    for (size_t i = 0; i < need; ++i) fill += substrChars(p, pstarts, i % pstarts.size(), 1);
    resultText(c, left ? fill + s : s + fill);
}

void fnLpad(sqlite3_context* c, int n, sqlite3_value** a) { pad(c, n, a, true); }
void fnRpad(sqlite3_context* c, int n, sqlite3_value** a) { pad(c, n, a, false); }

DateTime truncDate(DateTime d, std::string fmt)
{
    fmt = upperAscii(fmt);
    DateTime r = d;
    r.fraction = 0;
    if (fmt == "MI") { r.second = 0; return r; }
    r.second = r.minute = 0;
    if (fmt == "HH" || fmt == "HH24" || fmt == "HH12") return r;
    r.hour = 0;
    if (fmt.empty() || fmt == "DD" || fmt == "DDD" || fmt == "J") return r;
    if (fmt == "MM" || fmt == "MON" || fmt == "MONTH" || fmt == "RM") { r.day = 1; return r; }
    if (fmt == "Q") { r.day = 1; r.month = (r.month - 1) / 3 * 3 + 1; return r; }
    if (fmt == "YYYY" || fmt == "YEAR" || fmt == "Y" || fmt == "YY" || fmt == "YYY" || fmt == "RR" || fmt == "RRRR" || fmt == "SYYYY") {
        r.day = 1;
        r.month = 1;
        return r;
    }
    if (fmt == "IW" || fmt == "DAY" || fmt == "DY" || fmt == "D") {
        int64_t days = daysFromCivil(r.year, r.month, r.day);
        int back = fmt == "IW" ? static_cast<int>((days % 7 + 10) % 7) : static_cast<int>((days % 7 + 11) % 7);
        DateTime x = civilFromDays(days - back);
        return x;
    }
    throw FormatError{1898, "too many precision specifiers"};
}

void roundOrTrunc(sqlite3_context* c, int n, sqlite3_value** a, bool round)
{
    if (isNull(a[0]) || (n > 1 && isNull(a[1]))) return sqlite3_result_null(c);
    DateTime d;
    if (dateArg(a[0], d)) {
        try {
            std::string fmt = n > 1 ? std::string(textOf(a[1])) : std::string();
            DateTime t = truncDate(d, fmt);
            if (round) {
                std::string f = upperAscii(fmt);
                if (f.empty() || f == "DD") {
                    if (d.hour >= 12) t = fromDayNumber(toDayNumber(t) + 1);
                } else if (f == "MM" || f == "MON" || f == "MONTH") {
                    if (d.day >= 16) { t.month++; if (t.month > 12) { t.month = 1; t.year++; } }
                } else if (f == "YYYY" || f == "YEAR") {
                    if (d.month >= 7) t.year++;
                }
            }
            return resultText(c, isoDate(t));
        } catch (const FormatError& e) {
            return resultError(c, e.code, e.message);
        }
    }
    double v, digits = 0;
    if (!numberArg(c, a[0], v)) return;
    if (n > 1 && !numberArg(c, a[1], digits)) return;
    resultNumber(c, roundDecimal(v, static_cast<long>(std::trunc(digits)), !round));
}

void fnTrunc(sqlite3_context* c, int n, sqlite3_value** a) { roundOrTrunc(c, n, a, false); }
void fnRound(sqlite3_context* c, int n, sqlite3_value** a) { roundOrTrunc(c, n, a, true); }

void fnMod(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    double x, y;
    if (!numberArg(c, a[0], x) || !numberArg(c, a[1], y)) return;
    if (y == 0) return resultNumber(c, x);
    resultNumber(c, x - y * std::trunc(x / y));
}

// The session's clock: ALTER SESSION SET fixed_date = 'YYYY-MM-DD HH24:MI:SS' stops it (for tests of
// time-dependent code), 'NONE' lets it run again.
void fnSysdate(sqlite3_context* c, int, sqlite3_value**) { resultText(c, isoDate(sessionNow(*ctxOf(c)))); }
void fnUser(sqlite3_context* c, int, sqlite3_value**) { resultText(c, ctxOf(c)->sessionUser); }
void fnUid(sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_int(c, ctxOf(c)->stats ? ctxOf(c)->stats->sid : 0); }

void fnUserenv(sqlite3_context* c, int, sqlite3_value** a)
{
    SessionContext* ctx = ctxOf(c);
    std::string p = upperAscii(std::string(textOf(a[0])));
    if (p == "SID") return sqlite3_result_int(c, ctx->stats->sid);
    if (p == "SESSIONID") return sqlite3_result_int64(c, ctx->stats->auditSid);
    if (p == "CLIENT_INFO") return resultText(c, ctx->clientInfo);
    if (p == "LANGUAGE") return resultText(c, "AMERICAN_AMERICA.AL32UTF8");
    if (p == "LANG") return resultText(c, "US");
    if (p == "TERMINAL") return resultText(c, "unknown");
    if (p == "ISDBA") return resultText(c, "FALSE");
    resultError(c, 2003, "invalid USERENV parameter");
}

void fnConcat(sqlite3_context* c, int n, sqlite3_value** a)
{
    std::string out;
    bool any = false;
    for (int i = 0; i < n; ++i) {
        if (isNull(a[i])) continue;
        any = true;
        out += valueAsText(ctxOf(c), a[i]);
    }
    if (!any) return sqlite3_result_null(c);
    resultText(c, out);
}

// GREATEST / LEAST compare and answer in the first argument's type: the others are converted to
// it (a number, a date by the session's format, else text).
void fnGreatestLeast(sqlite3_context* c, int n, sqlite3_value** a, bool greatest)
{
    for (int i = 0; i < n; ++i)
        if (isNull(a[i])) return sqlite3_result_null(c);
    int t0 = sqlite3_value_type(a[0]);
    if (t0 == SQLITE_INTEGER || t0 == SQLITE_FLOAT) {
        double best;
        if (!numberArg(c, a[0], best)) return;
        for (int i = 1; i < n; ++i) {
            double v;
            if (!numberArg(c, a[i], v)) return;
            if (greatest ? v > best : v < best) best = v;
        }
        return resultNumber(c, best);
    }
    DateTime first;
    if (dateArg(a[0], first) && looksLikeIsoDate(textOf(a[0]))) {
        std::string best = isoDate(first);
        for (int i = 1; i < n; ++i) {
            DateTime d;
            if (!sessionDateArg(c, a[i], d)) return;
            std::string v = isoDate(d);
            if (greatest ? v > best : v < best) best = v;
        }
        return resultText(c, best);
    }
    std::string best = valueAsText(ctxOf(c), a[0]);
    for (int i = 1; i < n; ++i) {
        std::string v = valueAsText(ctxOf(c), a[i]);
        int order = compareIntervalTexts(v, best);  // text by its bytes, intervals by value
        if (greatest ? order > 0 : order < 0) best = v;
    }
    resultText(c, best);
}
void fnGreatest(sqlite3_context* c, int n, sqlite3_value** a) { fnGreatestLeast(c, n, a, true); }
void fnLeast(sqlite3_context* c, int n, sqlite3_value** a) { fnGreatestLeast(c, n, a, false); }

void fnChr(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) return sqlite3_result_null(c);
    unsigned v = static_cast<unsigned>(sqlite3_value_int64(a[0]));
    std::string s;
    if (v < 0x80) s += static_cast<char>(v);
    else if (v < 0x800) { s += static_cast<char>(0xC0 | (v >> 6)); s += static_cast<char>(0x80 | (v & 0x3F)); }
    else { s += static_cast<char>(0xE0 | (v >> 12)); s += static_cast<char>(0x80 | ((v >> 6) & 0x3F)); s += static_cast<char>(0x80 | (v & 0x3F)); }
    if (v == 0) return sqlite3_result_text(c, "\0", 1, SQLITE_STATIC);
    resultText(c, s);
}

// REPLACE(s, search [, replacement]): a NULL search leaves s, a NULL replacement removes.
void fnReplace(sqlite3_context* c, int n, sqlite3_value** a)
{
    if (isNull(a[0])) return sqlite3_result_null(c);
    std::string s = valueAsText(ctxOf(c), a[0]);
    std::string f = isNull(a[1]) ? std::string() : valueAsText(ctxOf(c), a[1]);
    if (f.empty()) return resultText(c, s);
    std::string r = n > 2 && !isNull(a[2]) ? valueAsText(ctxOf(c), a[2]) : std::string();
    std::string out;
    for (size_t i = 0; i < s.size();) {
        if (s.compare(i, f.size(), f) == 0) {
            out += r;
            i += f.size();
        } else {
            out += s[i++];
        }
    }
    resultText(c, out);
}

void fnAddMonths(sqlite3_context* c, int, sqlite3_value** a)
{
    DateTime d;
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    if (!sessionDateArg(c, a[0], d)) return;
    double m;
    if (!numberArg(c, a[1], m)) return;
    int total = d.year * 12 + (d.month - 1) + static_cast<int>(m);
    DateTime r = d;
    r.year = total / 12;
    r.month = total % 12 + 1;
    DateTime next = civilFromDays(daysFromCivil(r.month == 12 ? r.year + 1 : r.year, r.month == 12 ? 1 : r.month + 1, 1) - 1);
    DateTime lastOfOld = civilFromDays(daysFromCivil(d.month == 12 ? d.year + 1 : d.year, d.month == 12 ? 1 : d.month + 1, 1) - 1);
    if (d.day == lastOfOld.day || d.day > next.day) r.day = next.day;
    resultText(c, isoDate(r));
}

void fnLastDay(sqlite3_context* c, int, sqlite3_value** a)
{
    DateTime d;
    if (isNull(a[0])) return sqlite3_result_null(c);
    if (!sessionDateArg(c, a[0], d)) return;
    DateTime l = civilFromDays(daysFromCivil(d.month == 12 ? d.year + 1 : d.year, d.month == 12 ? 1 : d.month + 1, 1) - 1);
    l.hour = d.hour;
    l.minute = d.minute;
    l.second = d.second;
    resultText(c, isoDate(l));
}

// a + b and a - b with Oracle's date arithmetic and number conversion.
void arithmetic(sqlite3_context* c, sqlite3_value** a, bool minus)
{
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    if (sqlite3_value_type(a[0]) == SQLITE_TEXT || sqlite3_value_type(a[1]) == SQLITE_TEXT)
        if (intervalPlusMinus(c, a, minus)) return;
    DateTime x, y;
    bool dx = dateArg(a[0], x), dy = dateArg(a[1], y);
    if (dx && dy) {
        if (!minus) return resultError(c, 975, "date + date not allowed");
        return resultNumber(c, toDayNumber(x) - toDayNumber(y));
    }
    if (dx || dy) {
        if (dy && minus) return resultError(c, 932, "inconsistent datatypes: expected NUMBER got DATE");
        double n;
        if (!numberArg(c, a[dx ? 1 : 0], n)) return;
        return resultText(c, isoDate(fromDayNumber(toDayNumber(dx ? x : y) + (minus ? -n : n))));
    }
    if (sqlite3_value_type(a[0]) == SQLITE_INTEGER && sqlite3_value_type(a[1]) == SQLITE_INTEGER) {
        sqlite3_int64 p = sqlite3_value_int64(a[0]), q = sqlite3_value_int64(a[1]), r;
        bool overflow = minus ? __builtin_sub_overflow(p, q, &r) : __builtin_add_overflow(p, q, &r);
        if (!overflow) return sqlite3_result_int64(c, r);
    }
    double p, q;
    if (!numberArg(c, a[0], p) || !numberArg(c, a[1], q)) return;
    resultNumber(c, decimalDigits(minus ? p - q : p + q));
}

// a * b on NUMBERs: integers exactly, other values to the 15 digits a NUMBER keeps here, so
// 0.1 * 3 is 0.3 as Oracle computes it (and equals 0.3).
void fnMultiply(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    if (intervalTimesNumber(c, a, false)) return;
    DateTime d;
    if (dateArg(a[0], d) || dateArg(a[1], d)) return resultError(c, 932, "inconsistent datatypes: expected NUMBER got DATE");
    if (sqlite3_value_type(a[0]) == SQLITE_INTEGER && sqlite3_value_type(a[1]) == SQLITE_INTEGER) {
        sqlite3_int64 r;
        if (!__builtin_mul_overflow(sqlite3_value_int64(a[0]), sqlite3_value_int64(a[1]), &r)) return sqlite3_result_int64(c, r);
    }
    double p, q;
    if (!numberArg(c, a[0], p) || !numberArg(c, a[1], q)) return;
    resultNumber(c, decimalDigits(p * q));
}

// a / b as Oracle divides: never as integers, and a zero divisor is an error.
void fnDivide(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    if (intervalTimesNumber(c, a, true)) return;
    double x, y;
    if (!numberArg(c, a[0], x) || !numberArg(c, a[1], y)) return;
    if (y == 0) return resultError(c, 1476, "divisor is equal to zero");
    resultNumber(c, x / y);
}

void fnPlus(sqlite3_context* c, int, sqlite3_value** a) { arithmetic(c, a, false); }
void fnMinus(sqlite3_context* c, int, sqlite3_value** a) { arithmetic(c, a, true); }

void fnDateAdd(sqlite3_context* c, int, sqlite3_value** a)
{
    DateTime d;
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    if (!dateArg(a[0], d)) return resultError(c, 932, "inconsistent datatypes: expected DATE");
    double n;
    if (!numberArg(c, a[1], n)) return;
    resultText(c, isoDate(fromDayNumber(toDayNumber(d) + n)));
}

void fnDateDiff(sqlite3_context* c, int, sqlite3_value** a)
{
    DateTime x, y;
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    if (!dateArg(a[0], x) || !dateArg(a[1], y)) return resultError(c, 932, "inconsistent datatypes: expected DATE");
    resultNumber(c, toDayNumber(x) - toDayNumber(y));
}

bool lastOfMonth(const DateTime& d)
{
    return civilFromDays(daysFromCivil(d.year, d.month, d.day) + 1).day == 1;
}

// Whole months when the days of month are equal or both the last; otherwise the rest in
// 31-day months, the time of day included.
void fnMonthsBetween(sqlite3_context* c, int, sqlite3_value** a)
{
    DateTime x, y;
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    if (!sessionDateArg(c, a[0], x) || !sessionDateArg(c, a[1], y)) return;
    double months = (x.year - y.year) * 12 + (x.month - y.month);
    if (x.day != y.day && !(lastOfMonth(x) && lastOfMonth(y)))
        months += (x.day - y.day) / 31.0 + ((x.hour - y.hour) * 3600 + (x.minute - y.minute) * 60 + (x.second - y.second)) / (31.0 * 86400);
    resultNumber(c, months);
}

// Declared type helpers for the dictionary: "VARCHAR2(10)" -> VARCHAR2, 10.
void parseDeclType(std::string_view decl, std::string& name, int& length, int& precision, int& scale)
{
    std::string d = upperAscii(std::string(decl));
    size_t paren = d.find('(');
    name = d.substr(0, paren);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    length = precision = scale = -1;
    if (paren != std::string::npos) {
        precision = std::atoi(d.c_str() + paren + 1);
        size_t comma = d.find(',', paren);
        if (comma != std::string::npos) scale = std::atoi(d.c_str() + comma + 1);
    }
    if (name.empty()) name = "VARCHAR2";
    if (name == "NUMBER" || name == "INTEGER" || name == "INT" || name == "NUMERIC" || name == "DECIMAL" || name == "FLOAT" ||
        name == "REAL" || name == "DOUBLE PRECISION" || name == "SMALLINT") {
        length = 22;
        if (name != "NUMBER" && name != "FLOAT") { name = "NUMBER"; if (precision < 0) { precision = 38; scale = 0; } }
        if (name == "NUMBER" && precision >= 0 && scale < 0) scale = 0;  // NUMBER(p) is NUMBER(p, 0)
    } else if (name == "DATE") length = 7;
    else if (name.rfind("TIMESTAMP", 0) == 0) {
        // the digits of the fraction are the scale, 6 unless given, and part of the name:
        // TIMESTAMP(3) WITH TIME ZONE, whose value holds its zone in two more bytes
        scale = precision < 0 ? 6 : precision;
        precision = -1;
        std::string zone = name.substr(9);
        length = zone == " WITH TIME ZONE" ? 13 : 11;
        name = "TIMESTAMP(" + std::to_string(scale) + ")" + zone;
    }
    else if (name == "CLOB" || name == "BLOB" || name == "NCLOB") length = 4000;
    else if (name == "TEXT") { name = "VARCHAR2"; length = 4000; }
    else if (name == kYearToMonthType) {
        name = "INTERVAL YEAR(" + std::to_string(precision) + ") TO MONTH";
        length = 5;
        scale = 0;
    } else if (name == kDayToSecondType) {
        name = "INTERVAL DAY(" + std::to_string(precision) + ") TO SECOND(" + std::to_string(scale) + ")";
        length = 11;
    }
    else {
        length = precision > 0 ? precision : (name == "CHAR" ? 1 : 4000);
        precision = -1;
    }
}

void fnTypeName(sqlite3_context* c, int, sqlite3_value** a)
{
    std::string name; int l, p, s;
    parseDeclType(textOf(a[0]), name, l, p, s);
    resultText(c, name);
}

void fnTypeLength(sqlite3_context* c, int, sqlite3_value** a)
{
    std::string name; int l, p, s;
    parseDeclType(textOf(a[0]), name, l, p, s);
    sqlite3_result_int(c, l);
}

void fnTypePrecision(sqlite3_context* c, int, sqlite3_value** a)
{
    std::string name; int l, p, s;
    parseDeclType(textOf(a[0]), name, l, p, s);
    if (p < 0) sqlite3_result_null(c);
    else sqlite3_result_int(c, p);
}

void fnTypeScale(sqlite3_context* c, int, sqlite3_value** a)
{
    std::string name; int l, p, s;
    parseDeclType(textOf(a[0]), name, l, p, s);
    if (s < 0) sqlite3_result_null(c);
    else sqlite3_result_int(c, s);
}

// A cancel check that fails like an ordinary error, so only the statement is undone.
void fnGo(sqlite3_context* c, int, sqlite3_value**)
{
    if (ctxOf(c)->cancelRequested.load(std::memory_order_relaxed))
        return resultError(c, 1013, "user requested cancel of current operation");
    sqlite3_result_int(c, 1);
}

struct SequenceRow {
    bool found = false;
    long long last = 0, increment = 1, minValue = 1, maxValue = 0;
    bool hasLast = false, cycle = false;
};

SequenceRow readSequence(sqlite3* db, const std::string& owner, const std::string& name)
{
    SequenceRow r;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT last_number, increment_by, min_value, max_value, cycle_flag FROM main.sbx_sequences "
                           "WHERE owner = ?1 AND name = ?2",
                           -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return r;
    }
    sqlite3_bind_text(st, 1, owner.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) {
        r.found = true;
        r.hasLast = sqlite3_column_type(st, 0) != SQLITE_NULL;
        r.last = sqlite3_column_int64(st, 0);
        r.increment = sqlite3_column_int64(st, 1);
        r.minValue = sqlite3_column_int64(st, 2);
        r.maxValue = sqlite3_column_int64(st, 3);
        r.cycle = sqlite3_column_int(st, 4) != 0;
    }
    sqlite3_finalize(st);
    return r;
}

// Within INSERT ALL / FIRST: the number the current source row already drew from the sequence.
long long* multiInsertValue(SessionContext* ctx, const std::string& key)
{
    if (ctx->multiInsertRow <= 0) return nullptr;
    auto it = ctx->multiInsertSequences.find({key, ctx->multiInsertRow});
    return it == ctx->multiInsertSequences.end() ? nullptr : &it->second;
}

// Draws the sequence's next number into `next`; false (with the error set) when it has none.
bool drawNextValue(sqlite3_context* c, SessionContext* ctx, const std::string& owner, const std::string& name,
                   const std::string& key, long long& next)
{
    SequenceRow row = readSequence(ctx->db, owner, name);
    if (!row.found) {
        resultError(c, 2289, "sequence does not exist");
        return false;
    }
    {
        std::lock_guard lock(ctx->store->sequenceMutex);
        auto it = ctx->store->sequenceLast.find(key);
        bool has = it != ctx->store->sequenceLast.end() || row.hasLast;
        long long last = it != ctx->store->sequenceLast.end() ? std::max(it->second, row.hasLast ? row.last : it->second)
                                                               : row.last;
        if (row.increment < 0 && it != ctx->store->sequenceLast.end()) last = std::min(it->second, row.hasLast ? row.last : it->second);
        next = has ? last + row.increment : (row.increment > 0 ? row.minValue : row.maxValue);
        if (has && ((row.increment > 0 && row.maxValue && next > row.maxValue) || (row.increment < 0 && next < row.minValue))) {
            if (!row.cycle) {
                resultError(c, 8004, "sequence " + name + ".NEXTVAL exceeds MAXVALUE and cannot be instantiated");
                return false;
            }
            next = row.increment > 0 ? row.minValue : row.maxValue;
        }
        ctx->store->sequenceLast[key] = next;
        if (ctx->store->saveSequenceValue(owner, name, next)) {
            ctx->sequenceCurrent[key] = next;
            return true;
        }
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(ctx->db, "UPDATE main.sbx_sequences SET last_number = ?3 WHERE owner = ?1 AND name = ?2", -1, &st,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, owner.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 3, next);
        sqlite3_step(st);
    }
    // a number that cannot be kept would be handed out again
    bool readOnly = (sqlite3_finalize(st) & 0xff) == SQLITE_READONLY;
    if (readOnly) {
        resultError(c, 16000, "database open for read-only access");
        return false;
    }
    ctx->sequenceCurrent[key] = next;
    return true;
}

void fnNextval(sqlite3_context* c, int, sqlite3_value** a)
{
    SessionContext* ctx = ctxOf(c);
    std::string owner(textOf(a[0])), name(textOf(a[1]));
    std::string key = owner + "." + name;
    if (long long* drawn = multiInsertValue(ctx, key)) {
        ctx->sequenceCurrent[key] = *drawn;
        return sqlite3_result_int64(c, *drawn);
    }
    long long next = 0;
    if (!drawNextValue(c, ctx, owner, name, key, next)) return;
    // every INTO of this INSERT ALL row gets the same number
    if (ctx->multiInsertRow > 0) ctx->multiInsertSequences.emplace(std::make_pair(key, ctx->multiInsertRow), next);
    sqlite3_result_int64(c, next);
}

// SBX_MULTI_ROW(n): INSERT ALL / FIRST is at source row n; true, for the WHERE it stands in.
void fnMultiInsertRow(sqlite3_context* c, int, sqlite3_value** a)
{
    ctxOf(c)->multiInsertRow = sqlite3_value_int64(a[0]);
    sqlite3_result_int(c, 1);
}

void fnCurrval(sqlite3_context* c, int, sqlite3_value** a)
{
    SessionContext* ctx = ctxOf(c);
    std::string name(textOf(a[1]));
    std::string key = std::string(textOf(a[0])) + "." + name;
    if (long long* drawn = multiInsertValue(ctx, key)) return sqlite3_result_int64(c, *drawn);
    auto it = ctx->sequenceCurrent.find(key);
    if (it == ctx->sequenceCurrent.end())
        return resultError(c, 8002, "sequence " + name + ".CURRVAL is not yet defined in this session");
    sqlite3_result_int64(c, it->second);
}

}  // namespace

void registerFunctionTable(sqlite3* db, SessionContext* ctx, const SqlFunctionDef* defs, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        int flags = SQLITE_UTF8 | (defs[i].deterministic ? SQLITE_DETERMINISTIC : 0);
        sqlite3_create_function_v2(db, defs[i].name, defs[i].args, flags, ctx, defs[i].fn, nullptr, nullptr, nullptr);
    }
}

void registerSqlFunctions(sqlite3* db, SessionContext* ctx)
{
    static const SqlFunctionDef defs[] = {
        {"NVL", 2, fnNvl, true},           {"NVL2", 3, fnNvl2, true},         {"DECODE", -1, fnDecode, true},
        {"TO_CHAR", 1, fnToChar, true},    {"TO_CHAR", 2, fnToChar, true},    {"TO_CHAR", 3, fnToChar, true},
        {"TO_DATE", 1, fnToDate, true},    {"TO_DATE", 2, fnToDate, true},    {"TO_DATE", 3, fnToDate, true},
        {"TO_TIMESTAMP", 3, fnToTimestamp, true},    {"TO_NUMBER", 1, fnToNumber, true}, {"TO_NUMBER", 2, fnToNumber, true},
        {"TO_NUMBER", 3, fnToNumber, true},
        {"TO_TIMESTAMP", 1, fnToTimestamp, true}, {"TO_TIMESTAMP", 2, fnToTimestamp, true},
        {"SBX_TIMESTAMP", 2, fnTimestampValue, true},
        {"SUBSTR", 2, fnSubstr, true},     {"SUBSTR", 3, fnSubstr, true},     {"INSTR", 2, fnInstr, true},
        {"INSTR", 3, fnInstr, true},       {"INSTR", 4, fnInstr, true},       {"LPAD", 2, fnLpad, true},
        {"LPAD", 3, fnLpad, true},         {"RPAD", 2, fnRpad, true},         {"RPAD", 3, fnRpad, true},
        {"TRUNC", 1, fnTrunc, true},       {"TRUNC", 2, fnTrunc, true},       {"ROUND", 1, fnRound, true},
        {"ROUND", 2, fnRound, true},       {"MOD", 2, fnMod, true},           {"SYSDATE", 0, fnSysdate, false},
        {"USER", 0, fnUser, false}, {"UID", 0, fnUid, false},
        {"USERENV", 1, fnUserenv, false},
        {"SBX_CONCAT", -1, fnConcat, true}, {"CONCAT", 2, fnConcat, true},
        {"GREATEST", -1, fnGreatest, true}, {"LEAST", -1, fnLeast, true},
        {"CHR", 1, fnChr, true},           {"REPLACE", 2, fnReplace, true},  {"REPLACE", 3, fnReplace, true},  {"ADD_MONTHS", 2, fnAddMonths, true},
        {"LAST_DAY", 1, fnLastDay, true},  {"MONTHS_BETWEEN", 2, fnMonthsBetween, true},
        {"SBX_DATE_ADD", 2, fnDateAdd, true}, {"SBX_PLUS", 2, fnPlus, true}, {"SBX_MINUS", 2, fnMinus, true}, {"SBX_DIV", 2, fnDivide, true}, {"SBX_MUL", 2, fnMultiply, true}, {"SBX_DATE_DIFF", 2, fnDateDiff, true},
        {"SBX_TYPE_NAME", 1, fnTypeName, true}, {"SBX_TYPE_LENGTH", 1, fnTypeLength, true},
        {"SBX_TYPE_PRECISION", 1, fnTypePrecision, true}, {"SBX_TYPE_SCALE", 1, fnTypeScale, true},
        {"SBX_GO", 0, fnGo, false},        {"SBX_NEXTVAL", 2, fnNextval, false}, {"SBX_CURRVAL", 2, fnCurrval, false},
        {"SBX_MULTI_ROW", 1, fnMultiInsertRow, false},
    };
    registerFunctionTable(db, ctx, defs, std::size(defs));
    registerSysContext(db, ctx);
}

}  // namespace tvx::oracle::sandbox
