#include "oracle/drivers/sandbox/functions/interval_functions.h"

#include <sqlite3.h>

#include <cmath>
#include <iterator>
#include <string>

#include "oracle/drivers/sandbox/functions/interval_collation.h"
#include "oracle/drivers/sandbox/functions/interval_values.h"
#include "oracle/drivers/sandbox/functions/oracle_format.h"
#include "oracle/drivers/sandbox/functions/sql_function_values.h"
#include "oracle/drivers/sandbox/functions/sql_functions.h"
#include "oracle/drivers/sandbox/functions/time_zones.h"

namespace tvx::oracle::sandbox {
namespace {

// Results of interval arithmetic and of the conversion functions have the widest precisions.
constexpr int kWideLeading = 9;
constexpr int kWideFraction = 9;
// The fraction of a difference of timestamps, as Oracle gives it.
constexpr int kDifferenceFraction = 6;

bool intervalArg(sqlite3_value* v, Interval& out)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT) return false;
    std::string_view t = textOf(v);
    if (t.empty() || (t[0] != '+' && t[0] != '-')) return false;
    auto i = parseInterval(t);
    if (!i) return false;
    out = *i;
    return true;
}

bool datetimeArg(sqlite3_value* v, DateTime& out, bool& timestamp)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT) return false;
    std::string_view t = textOf(v);
    auto d = parseIsoDate(t);
    if (!d) return false;
    out = *d;
    timestamp = t.size() > 19;
    return true;
}

void resultInterval(sqlite3_context* c, const Interval& v, int leading, int fraction)
{
    try {
        resultText(c, formatInterval(v, leading, fraction));
    } catch (const FormatError& e) {
        resultError(c, e.code, e.message);
    }
}

void intervalWithInterval(sqlite3_context* c, const Interval& x, const Interval& y, bool minus)
{
    if (x.yearMonth != y.yearMonth) return resultError(c, 932, "inconsistent datatypes: expected INTERVAL got INTERVAL");
    long double sum = intervalAmount(x) + (minus ? -intervalAmount(y) : intervalAmount(y));
    resultInterval(c, intervalFromAmount(sum, x.yearMonth), kWideLeading, kWideFraction);
}

// A time with its zone moves by the interval in UTC, as Oracle's arithmetic does, and keeps its zone.
bool zonedWithInterval(sqlite3_context* c, sqlite3_value* datetime, const Interval& v, bool minus)
{
    auto z = sqlite3_value_type(datetime) == SQLITE_TEXT ? parseZoned(textOf(datetime)) : std::nullopt;
    if (!z) return false;
    try {
        resultText(c, zonedText(inZone(addInterval(utcOf(*z), v, minus), z->zone)));
    } catch (const FormatError& e) {
        resultError(c, e.code, e.message);
    }
    return true;
}

void datetimeWithInterval(sqlite3_context* c, sqlite3_value* datetime, const Interval& v, bool minus)
{
    if (zonedWithInterval(c, datetime, v, minus)) return;
    DateTime d;
    bool timestamp = false;
    if (!datetimeArg(datetime, d, timestamp)) {
        return resultError(c, 932, v.yearMonth ? "inconsistent datatypes: expected DATE got INTERVAL YEAR TO MONTH"
                                               : "inconsistent datatypes: expected DATE got INTERVAL DAY TO SECOND");
    }
    try {
        DateTime r = addInterval(d, v, minus);
        resultText(c, timestamp ? isoTimestamp(r) : isoDate(r));
    } catch (const FormatError& e) {
        resultError(c, e.code, e.message);
    }
}

double numberOf(sqlite3_context* c, sqlite3_value* v, bool& ok)
{
    int t = sqlite3_value_type(v);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) return sqlite3_value_double(v);
    auto n = toNumber(textOf(v));
    ok = n.has_value();
    if (!ok) resultError(c, 1722, "invalid number");
    return n.value_or(0);
}

// NUMTOYMINTERVAL(n, unit) and NUMTODSINTERVAL(n, unit).
void numberToIntervalFn(sqlite3_context* c, sqlite3_value** a, bool yearMonth)
{
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    bool ok = true;
    double n = numberOf(c, a[0], ok);
    if (!ok) return;
    try {
        resultInterval(c, numberToInterval(n, textOf(a[1]), yearMonth), kWideLeading, kWideFraction);
    } catch (const FormatError& e) {
        resultError(c, e.code, e.message);
    }
}

void fnNumToYm(sqlite3_context* c, int, sqlite3_value** a) { numberToIntervalFn(c, a, true); }
void fnNumToDs(sqlite3_context* c, int, sqlite3_value** a) { numberToIntervalFn(c, a, false); }

void textToIntervalFn(sqlite3_context* c, sqlite3_value* v, bool yearMonth)
{
    if (isNull(v)) return sqlite3_result_null(c);
    auto i = textToInterval(textOf(v), yearMonth);
    if (!i) return resultError(c, 1867, "the interval is invalid");
    resultInterval(c, *i, kWideLeading, kWideFraction);
}

void fnToYm(sqlite3_context* c, int, sqlite3_value** a) { textToIntervalFn(c, a[0], true); }
void fnToDs(sqlite3_context* c, int, sqlite3_value** a) { textToIntervalFn(c, a[0], false); }

// SBX_RANGE_KEY(datetime, 'YM' | 'DS'): a number of seconds that orders as the datetime does
// and moves by a constant for each month ('YM': 32 days a month, the day and time below it) or
// second ('DS'), so that a RANGE window can take an interval as its offset (rangeOffset).
void fnRangeKey(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) return sqlite3_result_null(c);
    DateTime d;
    bool timestamp = false;
    if (!datetimeArg(a[0], d, timestamp))
        return resultError(c, 932, "inconsistent datatypes: expected DATE got NUMBER");
    double day = textOf(a[1]) == "YM" ? (d.year * 12.0 + d.month - 1) * 32 + d.day - 1
                                      : static_cast<double>(daysFromCivil(d.year, d.month, d.day));
    sqlite3_result_double(c, day * 86400 + d.hour * 3600 + d.minute * 60 + d.second + d.fraction / 1e9);
}

// SBX_CAST_INTERVAL(value, 'YM' | 'DS', leading, fraction): CAST(value AS INTERVAL ...), from an
// interval of the kind or from its text.
void fnCastInterval(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) return sqlite3_result_null(c);
    bool yearMonth = textOf(a[1]) == "YM";
    int leading = sqlite3_value_int(a[2]), fraction = sqlite3_value_int(a[3]);
    if (sqlite3_value_type(a[0]) != SQLITE_TEXT)
        return resultError(c, 932, yearMonth ? "inconsistent datatypes: expected INTERVAL YEAR TO MONTH got NUMBER"
                                             : "inconsistent datatypes: expected INTERVAL DAY TO SECOND got NUMBER");
    Interval v;
    if (intervalArg(a[0], v) && v.yearMonth == yearMonth) return resultInterval(c, v, leading, fraction);
    auto i = textToInterval(textOf(a[0]), yearMonth);
    if (!i) return resultError(c, 1867, "the interval is invalid");
    resultInterval(c, *i, leading, fraction);
}

// Whole months from b to a, rounded as the datetimes' days and times make them: whole when the
// days of month are equal or both the last, otherwise counting 31-day months.
int64_t roundedMonthsBetween(const DateTime& a, const DateTime& b)
{
    auto last = [](const DateTime& d) { return civilFromDays(daysFromCivil(d.year, d.month, d.day) + 1).day == 1; };
    int64_t months = (a.year - b.year) * 12 + (a.month - b.month);
    if (a.day == b.day || (last(a) && last(b))) return months;
    double rest = ((a.day - b.day) * 86400.0 + (a.hour - b.hour) * 3600.0 + (a.minute - b.minute) * 60.0 + (a.second - b.second)) /
                  (31.0 * 86400);
    return static_cast<int64_t>(std::llround(static_cast<double>(months) + rest));
}

// The two operands of a difference; when either has a time zone, both as UTC (a time without
// one in the session's zone), since Oracle subtracts the instants.
bool differenceArgs(sqlite3_context* c, sqlite3_value** a, DateTime& x, DateTime& y, bool& timestamp)
{
    bool tx = false, ty = false;
    if (!datetimeArg(a[0], x, tx) || !datetimeArg(a[1], y, ty)) return false;
    timestamp = tx || ty;
    auto zx = parseZoned(textOf(a[0])), zy = parseZoned(textOf(a[1]));
    if (!zx && !zy) return true;
    std::string session = sessionTimeZone(*static_cast<SessionContext*>(sqlite3_user_data(c)));
    try {
        x = utcOf(zx ? *zx : ZonedTime{x, session});
        y = utcOf(zy ? *zy : ZonedTime{y, session});
    } catch (const FormatError&) {
        // an unknown session zone leaves the local times
    }
    return true;
}

// SBX_INTERVAL_DIFF(a, b, 'YM' | 'DS', leading, fraction): (a - b) DAY TO SECOND | YEAR TO MONTH.
void fnIntervalDiff(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    DateTime x, y;
    bool timestamp = false;
    if (!differenceArgs(c, a, x, y, timestamp)) return resultError(c, 932, "inconsistent datatypes: expected DATE got NUMBER");
    int leading = sqlite3_value_int(a[3]), fraction = sqlite3_value_int(a[4]);
    if (textOf(a[2]) != "YM") return resultInterval(c, datetimeDifference(x, y), leading, fraction);
    Interval v;
    v.yearMonth = true;
    int64_t months = roundedMonthsBetween(x, y);
    v.negative = months < 0;
    v.months = months < 0 ? -months : months;
    resultInterval(c, v, leading, 0);
}

}  // namespace

bool intervalPlusMinus(sqlite3_context* c, sqlite3_value** a, bool minus)
{
    Interval x, y;
    bool ix = intervalArg(a[0], x), iy = intervalArg(a[1], y);
    if (ix && iy) {
        intervalWithInterval(c, x, y, minus);
        return true;
    }
    if (iy) {
        datetimeWithInterval(c, a[0], y, minus);
        return true;
    }
    if (ix) {
        if (minus) resultError(c, 932, "inconsistent datatypes: expected INTERVAL got DATE");
        else datetimeWithInterval(c, a[1], x, false);
        return true;
    }
    DateTime p, q;
    bool timestamp = false;
    if (!minus || !differenceArgs(c, a, p, q, timestamp) || !timestamp) return false;
    resultInterval(c, datetimeDifference(p, q), kWideLeading, kDifferenceFraction);
    return true;
}

bool intervalTimesNumber(sqlite3_context* c, sqlite3_value** a, bool divide)
{
    Interval v;
    bool first = intervalArg(a[0], v);
    if (!first && (divide || !intervalArg(a[1], v))) return false;
    bool ok = true;
    double n = numberOf(c, a[first ? 1 : 0], ok);
    if (!ok) return true;
    if (divide && n == 0) {
        resultError(c, 1476, "divisor is equal to zero");
        return true;
    }
    long double amount = divide ? intervalAmount(v) / n : intervalAmount(v) * n;
    resultInterval(c, intervalFromAmount(amount, v.yearMonth), kWideLeading, kWideFraction);
    return true;
}

bool extractFromInterval(sqlite3_context* c, std::string_view field, sqlite3_value* value)
{
    Interval v;
    if (!intervalArg(value, v)) return false;
    int sign = v.negative ? -1 : 1;
    bool fits = v.yearMonth ? field == "YEAR" || field == "MONTH"
                            : field == "DAY" || field == "HOUR" || field == "MINUTE" || field == "SECOND";
    if (!fits) {
        resultError(c, 30076, "invalid extract field for extract source");
        return true;
    }
    if (field == "SECOND") {
        double s = static_cast<double>(v.seconds % 60) + v.nanos / 1e9;
        if (v.nanos) sqlite3_result_double(c, sign * s);
        else sqlite3_result_int64(c, sign * (v.seconds % 60));
        return true;
    }
    int64_t r = field == "YEAR" ? v.months / 12 : field == "MONTH" ? v.months % 12 : field == "DAY" ? v.seconds / 86400
              : field == "HOUR" ? v.seconds / 3600 % 24 : v.seconds / 60 % 60;
    sqlite3_result_int64(c, sign * r);
    return true;
}

void registerIntervalFunctions(sqlite3* db, SessionContext* ctx)
{
    static const SqlFunctionDef defs[] = {
        {"NUMTOYMINTERVAL", 2, fnNumToYm, true}, {"NUMTODSINTERVAL", 2, fnNumToDs, true},
        {"TO_YMINTERVAL", 1, fnToYm, true},      {"TO_DSINTERVAL", 1, fnToDs, true},
        {"SBX_RANGE_KEY", 2, fnRangeKey, true},  {"SBX_CAST_INTERVAL", 4, fnCastInterval, true},
        {"SBX_INTERVAL_DIFF", 5, fnIntervalDiff, true},
    };
    registerFunctionTable(db, ctx, defs, std::size(defs));
    registerIntervalCollation(db);
}

}  // namespace tvx::oracle::sandbox
