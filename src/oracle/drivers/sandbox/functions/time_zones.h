// TIMESTAMP WITH TIME ZONE values: stored as "YYYY-MM-DD HH:MM:SS.ffffff ZONE", the local time
// followed by an offset ("+03:00") or a region of the zone database ("US/Pacific"), which is
// Qt's (IANA). Functions that read a date take such a value as its local time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "oracle/drivers/sandbox/functions/oracle_format.h"

struct sqlite3;

namespace tvx::oracle::sandbox {

struct SessionContext;

struct ZonedTime {
    DateTime local;
    std::string zone;
};

// Minutes east of UTC as "+HH:MM".
std::string offsetText(int minutes);

// A stored TIMESTAMP WITH TIME ZONE; nothing for any other text.
std::optional<ZonedTime> parseZoned(std::string_view text);
std::string zonedText(const ZonedTime& z);

// A time zone as Oracle writes it: 'TZH:TZM' ('3:00' is "+03:00") or a region name.
// Throws FormatError (ORA-01857, ORA-01882) for anything else.
std::string zoneName(std::string_view zone);

// Minutes east of UTC of the zone at that local time.
int offsetAt(const std::string& zone, const DateTime& local);

// The format with its time zone elements (TZH, TZM, TZR, TZD) written out for this value, so
// that formatDate shows the rest.
std::string withZoneElements(std::string_view format, const ZonedTime& z);

// The session's clock (its FIXED_DATE when one is set), NLS_TIMESTAMP_TZ_FORMAT and time zone.
DateTime sessionNow(const SessionContext& ctx);
std::string timestampTzFormat(const SessionContext& ctx);
std::string sessionTimeZone(const SessionContext& ctx);

// EXTRACT(TIMEZONE_HOUR | TIMEZONE_MINUTE | TIMEZONE_REGION | TIMEZONE_ABBR FROM value), and the
// UTC time whose date and time fields EXTRACT gives.
std::string zoneField(const ZonedTime& z, std::string_view field);
DateTime utcOf(const ZonedTime& z);
// The time in `zone` of a UTC time.
ZonedTime inZone(const DateTime& utc, const std::string& zone);
// The operating system's offset now, "+HH:MM".
std::string osTimeZone();

// WITH TIME ZONE columns compare through this collation: two times with their zones by their
// instant, a time without one taken in the session's zone, other text by its bytes.
inline constexpr const char* kTimeZoneCollation = "SBX_TIMESTAMP_TZ";
int compareZonedTexts(std::string_view a, std::string_view b, const std::string& sessionZone);

// SYSTIMESTAMP, CURRENT_TIMESTAMP, LOCALTIMESTAMP, FROM_TZ, TZ_OFFSET, SYS_EXTRACT_UTC,
// TO_TIMESTAMP_TZ, SESSIONTIMEZONE, AT TIME ZONE and the WITH TIME ZONE columns' value fix.
void registerTimeZoneFunctions(sqlite3* db, SessionContext* ctx);

}  // namespace tvx::oracle::sandbox
