#include "oracle/drivers/sandbox/functions/time_zones.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "oracle/drivers/sandbox/session_context.h"
#include "oracle/drivers/sandbox/sql/sql_lexer.h"

namespace tvx::oracle::sandbox {
namespace {

bool isOffset(std::string_view zone) { return !zone.empty() && (zone[0] == '+' || zone[0] == '-'); }

QTimeZone regionZone(const std::string& zone)
{
    QTimeZone tz(QByteArray::fromStdString(zone));
    if (!tz.isValid()) throw FormatError{1882, "timezone region not found"};
    return tz;
}

int offsetMinutes(std::string_view zone)
{
    int sign = zone[0] == '-' ? -1 : 1;
    return sign * (std::atoi(std::string(zone.substr(1, 2)).c_str()) * 60 + std::atoi(std::string(zone.substr(4, 2)).c_str()));
}

QDateTime qtDateTime(const DateTime& d, const QTimeZone& tz)
{
    return QDateTime(QDate(d.year, d.month, d.day), QTime(d.hour, d.minute, d.second), tz);
}

}  // namespace

namespace {
DateTime shiftedMinutes(DateTime d, long long minutes)
{
    long long total = (daysFromCivil(d.year, d.month, d.day) * 24 + d.hour) * 60 + d.minute + minutes;
    long long days = total >= 0 ? total / 1440 : -((-total + 1439) / 1440);
    long long rest = total - days * 1440;
    DateTime r = civilFromDays(days);
    r.hour = static_cast<int>(rest / 60);
    r.minute = static_cast<int>(rest % 60);
    r.second = d.second;
    r.fraction = d.fraction;
    return r;
}

}  // namespace

std::string offsetText(int minutes)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", minutes < 0 ? '-' : '+', std::abs(minutes) / 60, std::abs(minutes) % 60);
    return buf;
}

std::optional<ZonedTime> parseZoned(std::string_view text)
{
    if (text.size() < 21 || text[4] != '-') return std::nullopt;
    size_t blank = text.find(' ', 19);
    if (blank == std::string_view::npos || blank + 1 >= text.size()) return std::nullopt;
    auto local = parseIsoDate(text.substr(0, blank));
    if (!local) return std::nullopt;
    return ZonedTime{*local, std::string(text.substr(blank + 1))};
}

std::string zonedText(const ZonedTime& z) { return isoTimestamp(z.local) + " " + z.zone; }

std::string zoneName(std::string_view zoneIn)
{
    std::string zone(zoneIn);
    while (!zone.empty() && zone.back() == ' ') zone.pop_back();
    while (!zone.empty() && zone.front() == ' ') zone.erase(0, 1);
    size_t colon = zone.find(':');
    bool numeric = !zone.empty() && (std::isdigit(static_cast<unsigned char>(zone[0])) || isOffset(zone));
    if (!numeric) {
        regionZone(zone);
        return zone;
    }
    int sign = zone[0] == '-' ? -1 : 1;
    std::string digits = isOffset(zone) ? zone.substr(1) : zone;
    colon = digits.find(':');
    std::string hours = digits.substr(0, colon), minutes = colon == std::string::npos ? "0" : digits.substr(colon + 1);
    auto allDigits = [](const std::string& s) { return !s.empty() && s.size() <= 2 && s.find_first_not_of("0123456789") == std::string::npos; };
    if (!allDigits(hours) || !allDigits(minutes)) throw FormatError{1857, "not a valid time zone"};
    int h = std::atoi(hours.c_str()), m = std::atoi(minutes.c_str());
    if (m > 59 || h > 14 || (sign < 0 && h > 12)) throw FormatError{1874, "time zone hour must be between -15 and 15"};
    return offsetText(sign * (h * 60 + m));
}

int offsetAt(const std::string& zone, const DateTime& local)
{
    if (isOffset(zone)) return offsetMinutes(zone);
    return qtDateTime(local, regionZone(zone)).offsetFromUtc() / 60;
}

DateTime utcOf(const ZonedTime& z) { return shiftedMinutes(z.local, -offsetAt(z.zone, z.local)); }

ZonedTime inZone(const DateTime& utc, const std::string& zone)
{
    int offset = isOffset(zone) ? offsetMinutes(zone) : regionZone(zone).offsetFromUtc(qtDateTime(utc, QTimeZone::utc())) / 60;
    return {shiftedMinutes(utc, offset), zone};
}

int compareZonedTexts(std::string_view a, std::string_view b, const std::string& sessionZone)
{
    auto instant = [&](std::string_view t) -> std::optional<DateTime> {
        try {
            if (auto z = parseZoned(t)) return utcOf(*z);
            if (auto d = parseIsoDate(t)) return utcOf({*d, sessionZone});
        } catch (const FormatError&) {
        }
        return std::nullopt;
    };
    auto x = instant(a);
    auto y = x ? instant(b) : std::nullopt;
    if (!x || !y) return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
    int64_t dx = daysFromCivil(x->year, x->month, x->day), dy = daysFromCivil(y->year, y->month, y->day);
    int64_t sx = ((dx * 24 + x->hour) * 60 + x->minute) * 60 + x->second, sy = ((dy * 24 + y->hour) * 60 + y->minute) * 60 + y->second;
    if (sx != sy) return sx < sy ? -1 : 1;
    return x->fraction < y->fraction ? -1 : x->fraction > y->fraction ? 1 : 0;
}

std::string zoneField(const ZonedTime& z, std::string_view field)
{
    int offset = offsetAt(z.zone, z.local);
    if (field == "TIMEZONE_HOUR") return std::to_string(offset / 60);
    if (field == "TIMEZONE_MINUTE") return std::to_string(offset % 60);
    if (field == "TIMEZONE_REGION") return isOffset(z.zone) ? "UNKNOWN" : z.zone;
    if (isOffset(z.zone)) return "UNK";
    return regionZone(z.zone).abbreviation(qtDateTime(utcOf(z), QTimeZone::utc())).toStdString();
}

std::string withZoneElements(std::string_view format, const ZonedTime& z)
{
    std::string out;
    int offset = offsetAt(z.zone, z.local);
    for (size_t i = 0; i < format.size();) {
        if (format[i] == '"') {  // quoted text stays as it is
            size_t e = format.find('"', i + 1);
            e = e == std::string_view::npos ? format.size() : e + 1;
            out.append(format.substr(i, e - i));
            i = e;
            continue;
        }
        std::string el = upperAscii(std::string(format.substr(i, 3)));
        std::string value;
        if (el == "TZH") value = offsetText(offset).substr(0, 3);
        else if (el == "TZM") value = offsetText(offset).substr(4, 2);
        else if (el == "TZR") value = upperAscii(z.zone);  // Oracle shows regions upper-cased
        else if (el == "TZD") value = isOffset(z.zone) ? "" : zoneField(z, "TIMEZONE_ABBR");
        if (el == "TZH" || el == "TZM" || el == "TZR" || el == "TZD") {
            out += "\"" + value + "\"";
            i += 3;
        } else {
            out += format[i++];
        }
    }
    return out;
}

DateTime sessionNow(const SessionContext& ctx)
{
    auto it = ctx.sessionParameters.find("fixed_date");
    if (it != ctx.sessionParameters.end())
        if (auto d = parseIsoDate(it->second)) return *d;
    return now();
}

std::string timestampTzFormat(const SessionContext& ctx)
{
    auto it = ctx.sessionParameters.find("nls_timestamp_tz_format");
    return it != ctx.sessionParameters.end() ? it->second : "DD-MON-RR HH.MI.SSXFF AM TZR";
}

std::string osTimeZone()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return offsetText(static_cast<int>(local.tm_gmtoff / 60));
}

std::string sessionTimeZone(const SessionContext& ctx)
{
    auto it = ctx.sessionParameters.find("time_zone");
    if (it == ctx.sessionParameters.end() || iequals(it->second, "LOCAL")) return osTimeZone();
    if (iequals(it->second, "DBTIMEZONE")) return "+00:00";
    try {
        return zoneName(it->second);
    } catch (const FormatError&) {
        return osTimeZone();
    }
}

}  // namespace tvx::oracle::sandbox
