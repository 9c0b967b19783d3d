#include "oracle/drivers/sandbox/functions/time_zones.h"
#include "oracle/drivers/sandbox/functions/query_functions.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>
#include <iterator>
#include <string>
#include <string_view>

#include "oracle/drivers/sandbox/functions/oracle_format.h"
#include "oracle/drivers/sandbox/functions/null_skipping_windows.h"
#include "oracle/drivers/sandbox/functions/ordered_aggregates.h"
#include "oracle/drivers/sandbox/functions/byte_functions.h"
#include "oracle/drivers/sandbox/functions/interval_functions.h"
#include "oracle/drivers/sandbox/functions/metadata_ddl.h"
#include "oracle/drivers/sandbox/session_context.h"
#include "oracle/drivers/sandbox/functions/sql_function_values.h"
#include "oracle/drivers/sandbox/functions/sql_functions.h"

namespace tvx::oracle::sandbox {
namespace {

// SBX_RAISE(code, text): fails the statement with ORA-code.
void fnRaise(sqlite3_context* c, int, sqlite3_value** a) { resultError(c, sqlite3_value_int(a[0]), textOf(a[1])); }

bool anyNull(int n, sqlite3_value** a)
{
    for (int i = 0; i < n; ++i)
        if (sqlite3_value_type(a[i]) == SQLITE_NULL) return true;
    return false;
}

void resultText(sqlite3_context* c, const std::string& s)
{
    if (s.empty()) sqlite3_result_null(c);  // Oracle: the empty string is NULL
    else sqlite3_result_text(c, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// RAW values travel as their upper-case hexadecimal text, which is also how Oracle shows them;
// a BLOB is taken as its bytes.
std::string toHex(std::string_view bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string h;
    h.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        h += digits[b >> 4];
        h += digits[b & 15];
    }
    return h;
}

std::string_view blobOf(sqlite3_value* v)
{
    const void* b = sqlite3_value_blob(v);
    return b ? std::string_view(static_cast<const char*>(b), static_cast<size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

// The hex text of a RAW argument, upper-cased and checked; false for a character that is no hex digit.
bool rawHex(sqlite3_value* v, std::string& hex)
{
    if (sqlite3_value_type(v) == SQLITE_BLOB) {
        hex = toHex(blobOf(v));
        return true;
    }
    hex.clear();
    for (char ch : textOf(v)) {
        if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
        hex += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    if (hex.size() % 2) hex.insert(0, "0");  // Oracle reads an odd digit count with a leading zero
    return true;
}

std::string bytesOfHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

void fnHexToRaw(sqlite3_context* c, int n, sqlite3_value** a)
{
    if (anyNull(n, a)) return sqlite3_result_null(c);
    std::string hex;
    if (!rawHex(a[0], hex)) return resultError(c, 1465, "invalid hex number");
    resultText(c, hex);
}

// UTL_RAW.CAST_TO_RAW: the bytes of a text as RAW.
void fnCastToRaw(sqlite3_context* c, int n, sqlite3_value** a)
{
    if (anyNull(n, a)) return sqlite3_result_null(c);
    resultText(c, toHex(sqlite3_value_type(a[0]) == SQLITE_BLOB ? blobOf(a[0]) : textOf(a[0])));
}

// SBX_RAW_TEXT(value): the text whose bytes a RAW's hex spells, NULL for a value that is no hex.
// RAW values travel as hex text, so IS JSON over a BLOB filled from UTL_RAW.CAST_TO_RAW reads them so.
void fnRawText(sqlite3_context* c, int, sqlite3_value** a)
{
    std::string hex;
    if (sqlite3_value_type(a[0]) != SQLITE_TEXT || !rawHex(a[0], hex) || hex.empty()) return sqlite3_result_null(c);
    resultText(c, bytesOfHex(hex));
}

// UTL_RAW.CAST_TO_VARCHAR2: the bytes of a RAW as text.
void fnCastToVarchar2(sqlite3_context* c, int n, sqlite3_value** a)
{
    if (anyNull(n, a)) return sqlite3_result_null(c);
    std::string hex;
    if (!rawHex(a[0], hex)) return resultError(c, 1465, "invalid hex number");
    resultText(c, bytesOfHex(hex));
}

std::vector<std::string_view> characters(std::string_view s)
{
    std::vector<std::string_view> out;
    for (size_t i = 0; i < s.size();) {
        size_t j = i + 1;
        while (j < s.size() && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80) ++j;
        out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// TRANSLATE(text, from, to): each character of `from` becomes the one at its place in `to`, or
// goes when `to` is shorter.
void fnTranslate(sqlite3_context* c, int n, sqlite3_value** a)
{
    if (anyNull(n, a)) return sqlite3_result_null(c);
    std::vector<std::string_view> from = characters(textOf(a[1])), to = characters(textOf(a[2]));
    std::string out;
    for (std::string_view ch : characters(textOf(a[0]))) {
        auto it = std::find(from.begin(), from.end(), ch);
        if (it == from.end()) out += ch;
        else if (size_t k = static_cast<size_t>(it - from.begin()); k < to.size()) out += to[k];
    }
    resultText(c, out);
}

// Upper case of ASCII and Russian letters.
std::string upperRussian(std::string_view s)
{
    std::string u;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        unsigned char next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
        if (b == 0xD0 && next >= 0xB0 && next <= 0xBF) {  // а..п
            u += static_cast<char>(0xD0);
            u += static_cast<char>(next - 0x20);
            ++i;
        } else if (b == 0xD1 && next >= 0x80 && next <= 0x8F) {  // р..я
            u += static_cast<char>(0xD0);
            u += static_cast<char>(next + 0x20);
            ++i;
        } else {
            u += static_cast<char>(std::toupper(b));
        }
    }
    while (!u.empty() && u.back() == ' ') u.pop_back();
    return u;
}

// The weekday a name stands for, 0 for Sunday: English (the sandbox's date language) in full or
// from three letters on, or Russian in full or as its two-letter abbreviation.
int weekday(std::string_view name)
{
    static const char* const english[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
    static const char* const russian[][2] = {{"ВОСКРЕСЕНЬЕ", "ВС"}, {"ПОНЕДЕЛЬНИК", "ПН"}, {"ВТОРНИК", "ВТ"}, {"СРЕДА", "СР"},
                                             {"ЧЕТВЕРГ", "ЧТ"},     {"ПЯТНИЦА", "ПТ"},     {"СУББОТА", "СБ"}};
    std::string upper = upperRussian(name);
    for (int d = 0; d < 7; ++d) {
        std::string_view full = english[d];
        if (upper.size() >= 3 && upper.size() <= full.size() && full.substr(0, upper.size()) == upper) return d;
        if (upper == russian[d][0] || upper == russian[d][1]) return d;
    }
    return -1;
}

// NEXT_DAY(date, weekday): the first such weekday after the date, at the same time of day.
void fnNextDay(sqlite3_context* c, int n, sqlite3_value** a)
{
    if (anyNull(n, a)) return sqlite3_result_null(c);
    DateTime day;
    if (!sessionDateArg(c, a[0], day)) return;
    const DateTime* d = &day;
    int want = weekday(textOf(a[1]));
    if (want < 0) return resultError(c, 1846, "not a valid day of the week");
    int64_t days = daysFromCivil(d->year, d->month, d->day);
    int today = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    int ahead = (want - today + 7) % 7;
    DateTime r = civilFromDays(days + (ahead ? ahead : 7));
    r.hour = d->hour;
    r.minute = d->minute;
    r.second = d->second;
    resultText(c, isoDate(r));
}

// SBX_EXTRACT(field, datetime): EXTRACT(field FROM datetime).
void fnExtract(sqlite3_context* c, int, sqlite3_value** a)
{
    if (sqlite3_value_type(a[1]) == SQLITE_NULL) return sqlite3_result_null(c);
    if (extractFromInterval(c, textOf(a[0]), a[1])) return;
    std::string_view field = textOf(a[0]);
    auto zoned = sqlite3_value_type(a[1]) == SQLITE_TEXT ? parseZoned(textOf(a[1])) : std::nullopt;
    if (field.rfind("TIMEZONE_", 0) == 0) {
        if (!zoned) return resultError(c, 30076, "invalid extract field for extract source");
        try {
            std::string v = zoneField(*zoned, field);
            if (field == "TIMEZONE_HOUR" || field == "TIMEZONE_MINUTE") return sqlite3_result_int(c, std::stoi(v));
            return resultText(c, v);
        } catch (const FormatError& e) {
            return resultError(c, e.code, e.message);
        }
    }
    // a time with its zone gives the fields of its UTC time, as Oracle's EXTRACT does
    auto d = zoned ? std::optional<DateTime>(utcOf(*zoned)) : sqlite3_value_type(a[1]) == SQLITE_TEXT ? parseIsoDate(textOf(a[1])) : std::nullopt;
    if (!d) return resultError(c, 30076, "invalid extract field for extract source");
    if (field == "SECOND") {
        if (d->fraction) return sqlite3_result_double(c, d->second + d->fraction / 1e9);
        return sqlite3_result_int(c, d->second);
    }
    int v = field == "YEAR" ? d->year : field == "MONTH" ? d->month : field == "DAY" ? d->day : field == "HOUR" ? d->hour : d->minute;
    sqlite3_result_int(c, v);
}

// EMPTY_CLOB() / EMPTY_BLOB(): a LOB of length 0, which is not NULL.
void fnEmptyLob(sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_text(c, "", 0, SQLITE_STATIC); }

}  // namespace

void registerQueryFunctions(sqlite3* db, SessionContext* ctx)
{
    static const SqlFunctionDef defs[] = {
        {"SBX_RAISE", 2, fnRaise, false},
        {"HEXTORAW", 1, fnHexToRaw, true},
        {"EMPTY_CLOB", 0, fnEmptyLob, true},
        {"EMPTY_BLOB", 0, fnEmptyLob, true},
        {"RAWTOHEX", 1, fnHexToRaw, true},
        {"UTL_RAW.CAST_TO_RAW", 1, fnCastToRaw, true},
        {"UTL_RAW.CAST_TO_VARCHAR2", 1, fnCastToVarchar2, true},
        {"SBX_RAW_TEXT", 1, fnRawText, true},
        {"TRANSLATE", 3, fnTranslate, true},
        {"NEXT_DAY", 2, fnNextDay, true},
        {"SBX_EXTRACT", 2, fnExtract, true},
    };
    registerFunctionTable(db, ctx, defs, std::size(defs));
    registerNullSkippingWindows(db);
    registerOrderedAggregates(db);
    registerByteFunctions(db, ctx);
    registerIntervalFunctions(db, ctx);
    registerMetadataFunctions(db, ctx);
    registerTimeZoneFunctions(db, ctx);
}

}  // namespace tvx::oracle::sandbox
