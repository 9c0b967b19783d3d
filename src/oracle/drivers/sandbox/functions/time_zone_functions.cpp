// The SQL functions of time zones over the stored form of time_zones.h.
#include <sqlite3.h>

#include <algorithm>
#include <iterator>

#include "oracle/drivers/sandbox/functions/sql_function_values.h"
#include "oracle/drivers/sandbox/functions/sql_functions.h"
#include "oracle/drivers/sandbox/functions/time_zones.h"
#include "oracle/drivers/sandbox/session_context.h"
#include "oracle/drivers/sandbox/sql/sql_lexer.h"

namespace tvx::oracle::sandbox {
namespace {

const SessionContext& session(sqlite3_context* c) { return *static_cast<SessionContext*>(sqlite3_user_data(c)); }

// A value as a time with its zone: a TIMESTAMP WITH TIME ZONE as it is, a DATE or TIMESTAMP in
// the session's time zone, as Oracle converts them.
ZonedTime zonedArg(sqlite3_context* c, sqlite3_value* v)
{
    std::string_view text = textOf(v);
    if (auto z = parseZoned(text)) return *z;
    DateTime d;
    if (!sessionDateArg(c, v, d)) throw FormatError{0, ""};  // the error is set
    return {d, sessionTimeZone(session(c))};
}

// Runs `body`, which sets the result, turning a FormatError into the function's error.
template <class F>
void guarded(sqlite3_context* c, F body)
{
    try {
        body();
    } catch (const FormatError& e) {
        if (e.code) resultError(c, e.code, e.message);
    }
}

ZonedTime systemNow(sqlite3_context* c) { return {sessionNow(session(c)), osTimeZone()}; }

ZonedTime currentNow(sqlite3_context* c)
{
    ZonedTime sys = systemNow(c);
    return inZone(utcOf(sys), sessionTimeZone(session(c)));
}

void fnSystimestamp(sqlite3_context* c, int, sqlite3_value**) { resultText(c, zonedText(systemNow(c))); }
void fnCurrentTimestamp(sqlite3_context* c, int, sqlite3_value**)
{
    guarded(c, [&] { resultText(c, zonedText(currentNow(c))); });
}
void fnLocalTimestamp(sqlite3_context* c, int, sqlite3_value**)
{
    guarded(c, [&] { resultText(c, isoTimestamp(currentNow(c).local)); });
}
void fnSessionTimeZone(sqlite3_context* c, int, sqlite3_value**) { resultText(c, sessionTimeZone(session(c))); }

void fnFromTz(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    guarded(c, [&] {
        DateTime d;
        if (!sessionDateArg(c, a[0], d)) return;
        resultText(c, zonedText({d, zoneName(textOf(a[1]))}));
    });
}

// TZ_OFFSET(zone): the zone's offset now.
void fnTzOffset(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) return sqlite3_result_null(c);
    guarded(c, [&] {
        std::string zone = zoneName(textOf(a[0]));
        ZonedTime here = inZone(utcOf(systemNow(c)), zone);
        resultText(c, offsetText(offsetAt(zone, here.local)));
    });
}

void fnSysExtractUtc(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) return sqlite3_result_null(c);
    guarded(c, [&] { resultText(c, isoTimestamp(utcOf(zonedArg(c, a[0])))); });
}

// value AT TIME ZONE zone (AT LOCAL: the session's zone): the same instant there.
void fnAtTimeZone(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    guarded(c, [&] { resultText(c, zonedText(inZone(utcOf(zonedArg(c, a[0])), zoneName(textOf(a[1]))))); });
}

// The first time zone element of a format model, or npos.
size_t zoneElementAt(const std::string& upperFormat)
{
    size_t best = std::string::npos;
    for (const char* el : {"TZH", "TZR"}) best = std::min(best, upperFormat.find(el));
    return best;
}

// The format without its time zone elements and what follows them.
std::string withoutZone(std::string format)
{
    size_t el = zoneElementAt(upperAscii(format));
    if (el != std::string::npos) format.resize(el);
    while (!format.empty() && format.back() == ' ') format.pop_back();
    return format;
}

// The text of TO_TIMESTAMP_TZ read with a format whose zone elements end it. Input may stop
// before the format does, as in TO_DATE: when the text reads whole without its zone part, it has
// none (so '2024-06-01 12:00' is hour and minute, not a zone '12:00'); otherwise its last word
// is the zone.
ZonedTime readZoned(std::string text, const std::string& format, const std::string& sessionZone)
{
    std::string dateFormat = withoutZone(format);
    try {
        return {parseDate(text, dateFormat), sessionZone};
    } catch (const FormatError&) {
        while (!text.empty() && text.back() == ' ') text.pop_back();
        size_t blank = text.rfind(' ');
        if (blank == std::string::npos) throw;
        std::string zone = zoneName(text.substr(blank + 1));
        text.resize(blank);
        return {parseDate(text, dateFormat), zone};
    }
}

// TO_TIMESTAMP_TZ(text [, format]): the zone elements end the format; without them the value is
// in the session's zone.
void fnToTimestampTz(sqlite3_context* c, int n, sqlite3_value** a)
{
    if (isNull(a[0])) return sqlite3_result_null(c);
    guarded(c, [&] {
        std::string text(textOf(a[0]));
        std::string format = n > 1 && !isNull(a[1]) ? std::string(textOf(a[1])) : timestampTzFormat(session(c));
        std::string zone = sessionTimeZone(session(c));
        if (zoneElementAt(upperAscii(format)) == std::string::npos) return resultText(c, zonedText({parseDate(text, format), zone}));
        resultText(c, zonedText(readZoned(text, format, zone)));
    });
}

// SBX_TIMESTAMP_TZ(value, precision): a TIMESTAMP WITH TIME ZONE column's form of a value.
void fnTimestampTzValue(sqlite3_context* c, int, sqlite3_value** a)
{
    if (sqlite3_value_type(a[0]) != SQLITE_TEXT) return sqlite3_result_value(c, a[0]);
    guarded(c, [&] {
        ZonedTime z;
        if (auto parsed = parseZoned(textOf(a[0]))) z = *parsed;
        else if (auto d = parseIsoDate(textOf(a[0]))) z = {*d, sessionTimeZone(session(c))};
        else z = {parseDate(textOf(a[0]), withoutZone(timestampTzFormat(session(c)))), sessionTimeZone(session(c))};
        int precision = sqlite3_value_int(a[1]);
        z.local = withFraction(z.local, z.local.fraction, 9, precision);
        resultText(c, zonedText(z));
    });
}

// SBX_LOCAL_TIME(value): a time with its zone as the session's local time (a WITH LOCAL TIME
// ZONE column's value), anything else as it is.
void fnLocalTime(sqlite3_context* c, int, sqlite3_value** a)
{
    auto z = sqlite3_value_type(a[0]) == SQLITE_TEXT ? parseZoned(textOf(a[0])) : std::nullopt;
    if (!z) return sqlite3_result_value(c, a[0]);
    guarded(c, [&] { resultText(c, isoTimestamp(inZone(utcOf(*z), sessionTimeZone(session(c))).local)); });
}

int collateZoned(void* ctx, int na, const void* a, int nb, const void* b)
{
    std::string_view x(static_cast<const char*>(a), static_cast<size_t>(na)), y(static_cast<const char*>(b), static_cast<size_t>(nb));
    return compareZonedTexts(x, y, sessionTimeZone(*static_cast<SessionContext*>(ctx)));
}

}  // namespace

void registerTimeZoneFunctions(sqlite3* db, SessionContext* ctx)
{
    static const SqlFunctionDef defs[] = {
        {"SYSTIMESTAMP", 0, fnSystimestamp, false},
        {"SBX_CURRENT_TIMESTAMP", 0, fnCurrentTimestamp, false},
        {"SBX_LOCALTIMESTAMP", 0, fnLocalTimestamp, false},
        {"SESSIONTIMEZONE", 0, fnSessionTimeZone, false},
        {"FROM_TZ", 2, fnFromTz, true},
        {"TZ_OFFSET", 1, fnTzOffset, false},
        {"SYS_EXTRACT_UTC", 1, fnSysExtractUtc, true},
        {"SBX_AT_TIME_ZONE", 2, fnAtTimeZone, true},
        {"TO_TIMESTAMP_TZ", 1, fnToTimestampTz, true},
        {"TO_TIMESTAMP_TZ", 2, fnToTimestampTz, true},
        {"SBX_TIMESTAMP_TZ", 2, fnTimestampTzValue, true},
        {"SBX_LOCAL_TIME", 1, fnLocalTime, false},
    };
    registerFunctionTable(db, ctx, defs, std::size(defs));
    sqlite3_create_collation_v2(db, kTimeZoneCollation, SQLITE_UTF8, ctx, collateZoned, nullptr);
}

}  // namespace tvx::oracle::sandbox
