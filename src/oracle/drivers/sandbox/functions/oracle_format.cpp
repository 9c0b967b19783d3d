#include "oracle/drivers/sandbox/functions/oracle_format.h"

#include <algorithm>
#include <chrono>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "oracle/drivers/sandbox/functions/number_format_elements.h"
#include "oracle/drivers/sandbox/sql/sql_lexer.h"

namespace tvx::oracle::sandbox {
namespace {

const char* const kMonths[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                               "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char* const kDays[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};

bool digitsAt(std::string_view s, size_t pos, size_t count)
{
    if (pos + count > s.size()) return false;
    for (size_t i = pos; i < pos + count; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

int num(std::string_view s, size_t pos, size_t count)
{
    int v = 0;
    for (size_t i = pos; i < pos + count; ++i) v = v * 10 + (s[i] - '0');
    return v;
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m)
{
    static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leapYear(y) ? 29 : d[m - 1];
}

// Applies the letter case of the format element to a name: "MON" -> JAN, "Mon" -> Jan, "mon" -> jan.
std::string caseLike(std::string_view element, std::string name)
{
    bool firstUpper = !element.empty() && element[0] >= 'A' && element[0] <= 'Z';
    bool secondUpper = element.size() > 1 && element[1] >= 'A' && element[1] <= 'Z';
    for (size_t i = 0; i < name.size(); ++i) {
        bool up = i == 0 ? firstUpper : secondUpper;
        if (!up && name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] + 32);
    }
    return name;
}

std::string pad(int v, int width)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*d", width, v);
    return buf;
}

bool startsWithI(std::string_view s, size_t pos, std::string_view prefix)
{
    return pos + prefix.size() <= s.size() && iequals(s.substr(pos, prefix.size()), prefix);
}

// The date format elements, longest first so that prefixes do not win.
const char* const kDateElements[] = {"SSSSS", "MONTH", "YYYY", "RRRR", "HH24", "HH12", "YEAR", "A.M.", "P.M.",
                                     "SYYYY", "DDD",   "DAY",  "MON",  "YYY",  "FF1",  "FF2",  "FF3",  "FF4",
                                     "FF5",   "FF6",   "FF7",  "FF8",  "FF9",  "RR",   "YY",
                                     "MM",    "DD",    "DY",   "HH",   "MI",   "SS",   "AM",   "PM",   "FF",
                                     "FM",    "WW",    "IW",   "DS",   "DL",   "TS",   "Q",    "D",    "J",    "Y",    "X"};

// One piece of a date format: a quoted literal, a format element, or another character.
struct FormatPiece {
    enum Kind { Literal, Element, Other } kind;
    std::string_view text;        // the literal, the element as written, or the character
    std::string_view element;     // the element's canonical spelling
};

// Takes the piece of `fmt` at `i` and moves past it. A letter that begins no element is
// ORA-01821.
FormatPiece nextFormatPiece(std::string_view fmt, size_t& i)
{
    const char c = fmt[i];
    if (c == '"') {
        size_t e = fmt.find('"', i + 1);
        if (e == std::string_view::npos) e = fmt.size();
        FormatPiece p{FormatPiece::Literal, fmt.substr(i + 1, e - i - 1), {}};
        i = e + 1;
        return p;
    }
    for (const char* el : kDateElements) {
        if (startsWithI(fmt, i, el)) {
            std::string_view element(el);
            FormatPiece p{FormatPiece::Element, fmt.substr(i, element.size()), element};
            i += element.size();
            return p;
        }
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) throw FormatError{1821, "date format not recognized"};
    return FormatPiece{FormatPiece::Other, fmt.substr(i++, 1), {}};
}

// DS, DL and TS stand for the territory's short date, long date and time (AMERICA's): written
// out in the plain elements before a format is used.
std::string expandNamedFormats(std::string_view fmt)
{
    std::string out;
    bool named = false;
    for (size_t i = 0; i < fmt.size();) {
        const FormatPiece piece = nextFormatPiece(fmt, i);
        if (piece.element == "DS") out += "MM/DD/RRRR";
        else if (piece.element == "DL") out += "FMDay, Month DD, YYYYFM";
        else if (piece.element == "TS") out += "FMHHFM:MI:SS AM";
        else if (piece.kind == FormatPiece::Literal) out += "\"" + std::string(piece.text) + "\"";
        else out += piece.text;
        named = named || piece.element == "DS" || piece.element == "DL" || piece.element == "TS";
    }
    return named ? out : std::string(fmt);
}

}  // namespace

std::optional<DateTime> parseIsoDate(std::string_view s)
{
    if (s.size() < 10 || !digitsAt(s, 0, 4) || s[4] != '-' || !digitsAt(s, 5, 2) || s[7] != '-' || !digitsAt(s, 8, 2))
        return std::nullopt;
    DateTime d;
    d.year = num(s, 0, 4);
    d.month = num(s, 5, 2);
    d.day = num(s, 8, 2);
    if (s.size() > 10) {
        if (s.size() < 19 || (s[10] != ' ' && s[10] != 'T') || !digitsAt(s, 11, 2) || s[13] != ':' ||
            !digitsAt(s, 14, 2) || s[16] != ':' || !digitsAt(s, 17, 2))
            return std::nullopt;
        d.hour = num(s, 11, 2);
        d.minute = num(s, 14, 2);
        d.second = num(s, 17, 2);
        if (s.size() > 19) {
            if (s[19] != '.') return std::nullopt;
            // a TIMESTAMP WITH TIME ZONE: its local time, the zone after a blank
            size_t blank = s.find(' ', 20);
            if (blank != std::string_view::npos && blank + 1 < s.size()) s = s.substr(0, blank);
            size_t digits = s.size() - 20;
            if (digits == 0 || digits > 9 || !digitsAt(s, 20, digits)) return std::nullopt;
            d.fraction = num(s, 20, digits);
            if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysInMonth(d.year, d.month) || d.hour > 23 ||
                d.minute > 59 || d.second > 59)
                return std::nullopt;
            return withFraction(d, d.fraction, static_cast<int>(digits), 9);
        }
    }
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysInMonth(d.year, d.month) || d.hour > 23 ||
        d.minute > 59 || d.second > 59)
        return std::nullopt;
    return d;
}

bool looksLikeIsoDate(std::string_view s)
{
    bool zoned = s.size() > 27 && (s[26] == ' ' || (s.size() > 30 && s[29] == ' '));
    return (s.size() == 19 || s.size() == 26 || s.size() == 29 || zoned) && s[4] == '-' && s[7] == '-' && s[10] == ' ' && s[13] == ':' &&
           parseIsoDate(s).has_value();
}

std::string isoDate(const DateTime& d)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute, d.second);
    return buf;
}

DateTime withFraction(DateTime d, int64_t fraction, int digits, int precision)
{
    // to `precision` digits, half up, then as nanoseconds
    int64_t scale = 1;
    for (int i = precision; i < digits; ++i) scale *= 10;
    if (scale > 1) fraction = (fraction + scale / 2) / scale * scale;
    int64_t nanos = fraction;
    for (int i = digits; i < 9; ++i) nanos *= 10;
    for (int i = 9; i < digits; ++i) nanos /= 10;
    if (nanos >= 1000000000) {
        nanos -= 1000000000;
        int seconds = (d.hour * 60 + d.minute) * 60 + d.second + 1;
        if (seconds == 86400) {
            DateTime next = civilFromDays(daysFromCivil(d.year, d.month, d.day) + 1);
            d.year = next.year;
            d.month = next.month;
            d.day = next.day;
            seconds = 0;
        }
        d.hour = seconds / 3600;
        d.minute = seconds / 60 % 60;
        d.second = seconds % 60;
    }
    d.fraction = static_cast<int>(nanos);
    return d;
}

std::string timestampFormatFor(std::string_view format, int precision)
{
    std::string out;
    for (size_t i = 0; i < format.size();) {
        if (format[i] == '"') {
            size_t e = format.find('"', i + 1);
            e = e == std::string_view::npos ? format.size() : e + 1;
            out.append(format.substr(i, e - i));
            i = e;
            continue;
        }
        bool ff = startsWithI(format, i, "FF") && !(i + 2 < format.size() && format[i + 2] >= '1' && format[i + 2] <= '9');
        if (!ff) {
            out += format[i++];
            continue;
        }
        // no fraction at all: neither digits nor the radix character before them
        if (precision == 0) {
            if (!out.empty() && (out.back() == 'X' || out.back() == 'x')) out.pop_back();
        } else {
            out.append(format.substr(i, 2)).append(std::to_string(precision));
        }
        i += 2;
    }
    return out;
}

std::string isoTimestamp(const DateTime& d)
{
    // six digits unless the value has more (TIMESTAMP(7) to (9)): one text for each instant
    char buf[48];
    if (d.fraction % 1000 == 0)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%06d", d.year, d.month, d.day, d.hour, d.minute,
                      d.second, d.fraction / 1000);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%09d", d.year, d.month, d.day, d.hour, d.minute,
                      d.second, d.fraction);
    return buf;
}

int64_t daysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

DateTime civilFromDays(int64_t z)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    DateTime r;
    r.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    r.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    r.year = static_cast<int>(yoe + era * 400 + (r.month <= 2));
    return r;
}

double toDayNumber(const DateTime& d)
{
    return static_cast<double>(daysFromCivil(d.year, d.month, d.day)) + (d.hour * 3600 + d.minute * 60 + d.second) / 86400.0;
}

DateTime fromDayNumber(double days)
{
    double secs = std::llround(days * 86400.0);
    int64_t total = static_cast<int64_t>(secs);
    int64_t day = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
    int64_t rest = total - day * 86400;
    DateTime r = civilFromDays(day);
    r.hour = static_cast<int>(rest / 3600);
    r.minute = static_cast<int>(rest / 60 % 60);
    r.second = static_cast<int>(rest % 60);
    return r;
}

DateTime now()
{
    auto tp = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(tp);
    std::tm tm{};
    localtime_r(&t, &tm);
    DateTime d;
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    d.fraction = static_cast<int>(
        std::chrono::duration_cast<std::chrono::microseconds>(tp.time_since_epoch()).count() % 1000000 * 1000);
    return d;
}

std::string formatInteger(int64_t value)
{
    return std::to_string(value);
}

namespace {

// A value of 1 or more with few decimals (money, measures) straight from its digits: when v
// scaled to 15 digits rounds to an integer that divides back exactly to v, that integer's digits
// are the 15 significant digits printf's %.15g gives. Writes them to `out` and returns their
// length; 0 when they are not, or v is out of range.
size_t shortDecimalText(double v, char (&out)[24])
{
    double a = std::fabs(v);
    if (!(a >= 1 && a < 1e14)) return 0;
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14};
    size_t whole = 1;
    while (a >= kPowers[whole]) ++whole;
    double scale = kPowers[15 - whole];
    auto scaled = static_cast<int64_t>(a * scale + 0.5);  // below 1e15 + 1: exact
    if (scaled >= 1000000000000000 || static_cast<double>(scaled) / scale != a) return 0;
    size_t n = v < 0 ? 1 : 0;
    out[0] = '-';
    char* digits = out + n;
    char* end = std::to_chars(digits, out + sizeof out, scaled).ptr;  // 15 digits: a >= 10^(whole-1)
    while (end > digits + whole && end[-1] == '0') --end;
    if (end == digits + whole) return n + whole;
    std::memmove(digits + whole + 1, digits + whole, static_cast<size_t>(end - (digits + whole)));
    digits[whole] = '.';
    return static_cast<size_t>(end + 1 - out);
}

}  // namespace

std::string formatNumber(double v)
{
    if (std::isnan(v)) return "Nan";
    if (std::isinf(v)) return v > 0 ? "~" : "-~";
    if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<int64_t>(v));
    char fixed[24];
    if (size_t n = shortDecimalText(v, fixed)) return std::string(fixed, n);
    // 15 significant digits (to_chars: printf's %.15g without its cost), composed on the stack:
    // a query prints this for every cell of a million rows
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
    if (ec != std::errc()) return {};
    const char* e = std::find(buf, end, 'e');
    if (e == end) return std::string(buf, end);
    int exp = 0;
    std::from_chars(e + 1 + (e[1] == '+'), end, exp);
    char digits[24];
    size_t size = 0;
    digits[size++] = buf[0];
    for (const char* p = buf + 2; p < e && size < sizeof digits; ++p) digits[size++] = *p;
    while (size > 1 && digits[size - 1] == '0') --size;
    // Oracle writes the digits out in full while that takes at most 40 characters
    size_t whole = static_cast<size_t>(std::abs(exp)) + 1;
    size_t length = exp < 0 ? whole - 1 + size : std::max(size, whole) + (size > whole ? 1 : 0);
    if (length > 40) {
        // past that, scientific notation with the mantissa filled out to 40 characters
        std::string power = std::to_string(std::abs(exp));
        std::string tail = std::string(exp < 0 ? "E-" : "E+") + (power.size() < 2 ? "0" : "") + power;
        std::string mantissa = std::string(1, digits[0]) + "." + std::string(digits + 1, size - 1);
        std::string text = mantissa + std::string(40 - std::min<size_t>(40, mantissa.size() + tail.size()), '0') + tail;
        return v < 0 ? "-" + text : text;
    }
    char out[48];
    size_t n = 0;
    if (v < 0) out[n++] = '-';
    if (exp < 0) {
        out[n++] = '.';
        for (size_t z = 0; z + 2 < whole; ++z) out[n++] = '0';
        for (size_t k = 0; k < size; ++k) out[n++] = digits[k];
    } else {
        for (size_t k = 0; k < std::max(size, whole); ++k) {
            if (k == whole) out[n++] = '.';
            out[n++] = k < size ? digits[k] : '0';
        }
    }
    return std::string(out, n);
}

std::string formatDate(const DateTime& d, std::string_view fmtIn)
{
    const std::string expanded = expandNamedFormats(fmtIn);
    const std::string_view fmt = expanded;
    std::string out;
    bool fm = false;
    size_t i = 0;
    int dow = static_cast<int>((daysFromCivil(d.year, d.month, d.day) % 7 + 11) % 7);  // 1970-01-01 was a Thursday
    while (i < fmt.size()) {
        const FormatPiece piece = nextFormatPiece(fmt, i);
        if (piece.kind != FormatPiece::Element) {
            out.append(piece.text);
            continue;
        }
        const std::string_view el = piece.element;
        const std::string_view written = piece.text;
        auto n = [&](int v, int w) { out += fm ? std::to_string(v) : pad(v, w); };
        if (el == "FM") fm = !fm;
        else if (el == "YYYY" || el == "RRRR" || el == "SYYYY") n(d.year, 4);
        else if (el == "YYY") n(d.year % 1000, 3);
        else if (el == "YY" || el == "RR") n(d.year % 100, 2);
        else if (el == "Y") n(d.year % 10, 1);
        else if (el == "YEAR") out += caseLike(written, std::to_string(d.year));
        else if (el == "MM") n(d.month, 2);
        else if (el == "MON") out += caseLike(written, std::string(kMonths[d.month - 1]).substr(0, 3));
        else if (el == "MONTH") {
            std::string m = caseLike(written, kMonths[d.month - 1]);
            if (!fm) m.resize(9, ' ');
            out += m;
        } else if (el == "DD") n(d.day, 2);
        else if (el == "DDD") n(static_cast<int>(daysFromCivil(d.year, d.month, d.day) - daysFromCivil(d.year, 1, 1) + 1), 3);
        else if (el == "D") out += std::to_string(dow + 1);
        else if (el == "DY") out += caseLike(written, std::string(kDays[dow]).substr(0, 3));
        else if (el == "DAY") {
            std::string m = caseLike(written, kDays[dow]);
            if (!fm) m.resize(9, ' ');
            out += m;
        } else if (el == "HH" || el == "HH12") n(d.hour % 12 == 0 ? 12 : d.hour % 12, 2);
        else if (el == "HH24") n(d.hour, 2);
        else if (el == "MI") n(d.minute, 2);
        else if (el == "SS") n(d.second, 2);
        else if (el == "SSSSS") n(d.hour * 3600 + d.minute * 60 + d.second, 5);
        else if (el == "AM" || el == "PM") out += caseLike(written, d.hour < 12 ? "AM" : "PM");
        else if (el == "A.M." || el == "P.M.") out += caseLike(written, d.hour < 12 ? "A.M." : "P.M.");
        else if (el == "Q") out += std::to_string((d.month - 1) / 3 + 1);
        else if (el == "J") out += std::to_string(daysFromCivil(d.year, d.month, d.day) + 2440588);
        else if (el == "WW") n(static_cast<int>((daysFromCivil(d.year, d.month, d.day) - daysFromCivil(d.year, 1, 1)) / 7 + 1), 2);
        else if (el == "IW") {
            int64_t days = daysFromCivil(d.year, d.month, d.day);
            int wd = static_cast<int>((days % 7 + 10) % 7);  // Monday 0
            int64_t thursday = days - wd + 3;
            int y = civilFromDays(thursday).year;
            n(static_cast<int>((thursday - daysFromCivil(y, 1, 1)) / 7 + 1), 2);
        } else if (el == "X") out += '.';  // the radix character of the AMERICA territory
        else if (el == "FF" || (el.size() == 3 && el[0] == 'F' && el[1] == 'F')) {
            // FF alone: six digits, or all nine when the value has them
            int digits = el.size() == 3 ? el[2] - '0' : d.fraction % 1000 ? 9 : 6;
            int v = d.fraction;
            for (int k = digits; k < 9; ++k) v /= 10;
            n(v, digits);
        }
    }
    return out;
}

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool startsWithMonthName(std::string_view text, size_t t)
{
    while (t < text.size() && text[t] == ' ') ++t;
    return t < text.size() && isLetter(text[t]);
}

// JAN or JANUARY at t: the month's number; t moves past the name.
int readMonthName(std::string_view text, size_t& t)
{
    for (int m = 0; m < 12; ++m) {
        std::string full = kMonths[m];
        if (startsWithI(text, t, full)) {
            t += full.size();
            return m + 1;
        }
        if (startsWithI(text, t, full.substr(0, 3))) {
            t += 3;
            return m + 1;
        }
    }
    throw FormatError{1843, "not a valid month"};
}

}  // namespace

DateTime parseDate(std::string_view text, std::string_view fmtIn)
{
    const std::string expanded = expandNamedFormats(fmtIn);
    const std::string_view fmt = expanded;
    DateTime d = now();
    d.day = 1;
    d.hour = d.minute = d.second = 0;
    d.fraction = 0;
    bool pm = false, hasAmPm = false;
    int fractionDigits = 0;
    size_t t = 0, i = 0;
    auto skipBlanks = [&] { while (t < text.size() && text[t] == ' ') ++t; };
    auto readInt = [&](size_t maxDigits) -> int {
        skipBlanks();
        size_t start = t;
        while (t < text.size() && t - start < maxDigits && text[t] >= '0' && text[t] <= '9') ++t;
        if (t == start) throw FormatError{1858, "a non-numeric character was found where a numeric was expected"};
        return num(text, start, t - start);
    };
    while (i < fmt.size()) {
        // input shorter than its format: the elements left keep their defaults
        if (text.find_first_not_of(' ', t) == std::string_view::npos) break;
        const FormatPiece piece = nextFormatPiece(fmt, i);
        if (piece.kind == FormatPiece::Literal) {
            if (!startsWithI(text, t, piece.text)) throw FormatError{1861, "literal does not match format string"};
            t += piece.text.size();
            continue;
        }
        if (piece.kind == FormatPiece::Other) {
            // punctuation matches any punctuation (or nothing) in the text
            if (t < text.size() && !(text[t] >= '0' && text[t] <= '9') &&
                !((text[t] >= 'a' && text[t] <= 'z') || (text[t] >= 'A' && text[t] <= 'Z')))
                ++t;
            continue;
        }
        const std::string_view el = piece.element;
        if (el == "X") {
            if (t < text.size() && (text[t] == '.' || text[t] == ',')) ++t;
            continue;
        }
        if (el == "FM") continue;
        if (el.size() >= 2 && el[0] == 'F' && el[1] == 'F') {
            skipBlanks();
            size_t start = t;
            int f = readInt(9);
            fractionDigits = static_cast<int>(t - start);
            d.fraction = f;
            continue;
        }
        if (el == "YYYY" || el == "SYYYY" || el == "RRRR") {
            size_t start = t;
            int y = readInt(4);
            if (el == "RRRR" && t - start <= 2) y = y < 50 ? 2000 + y : 1900 + y;
            d.year = y;
        } else if (el == "YYY") d.year = d.year / 1000 * 1000 + readInt(3);
        else if (el == "YY") {
            // Oracle's string-to-date rules let YY match a four-digit year
            size_t start = t;
            int y = readInt(4);
            d.year = t - start > 2 ? y : d.year / 100 * 100 + y;
        }
        else if (el == "RR") {
            size_t start = t;
            int y = readInt(4);
            if (t - start <= 2) {
                int cur = now().year;
                int century = cur / 100 * 100;
                int curTwo = cur % 100;
                if (y < 50) d.year = curTwo < 50 ? century + y : century + 100 + y;
                else d.year = curTwo < 50 ? century - 100 + y : century + y;
            } else {
                d.year = y;
            }
        } else if (el == "Y") d.year = d.year / 10 * 10 + readInt(1);
        else if (el == "MM" && !startsWithMonthName(text, t)) {
            d.month = readInt(2);
            if (d.month < 1 || d.month > 12) throw FormatError{1843, "not a valid month"};
        } else if (el == "MM" || el == "MON" || el == "MONTH") {
            // and MM a month's name
            skipBlanks();
            d.month = readMonthName(text, t);
        } else if (el == "DD") {
            d.day = readInt(2);
            if (d.day < 1 || d.day > 31) throw FormatError{1847, "day of month must be between 1 and last day of month"};
        } else if (el == "DY" || el == "DAY") {
            skipBlanks();
            bool found = false;
            for (int k = 0; k < 7 && !found; ++k) {
                std::string full = kDays[k];
                if (startsWithI(text, t, full)) { found = true; t += full.size(); }
                else if (startsWithI(text, t, full.substr(0, 3))) { found = true; t += 3; }
            }
            if (!found) throw FormatError{1846, "not a valid day of the week"};
        } else if (el == "HH" || el == "HH12") {
            d.hour = readInt(2);
            if (d.hour < 1 || d.hour > 12) throw FormatError{1849, "hour must be between 1 and 12"};
        } else if (el == "HH24") {
            d.hour = readInt(2);
            if (d.hour > 23) throw FormatError{1850, "hour must be between 0 and 23"};
        } else if (el == "MI") {
            d.minute = readInt(2);
            if (d.minute > 59) throw FormatError{1851, "minutes must be between 0 and 59"};
        } else if (el == "SS") {
            d.second = readInt(2);
            if (d.second > 59) throw FormatError{1852, "seconds must be between 0 and 59"};
        } else if (el == "SSSSS") {
            int s = readInt(5);
            d.hour = s / 3600;
            d.minute = s / 60 % 60;
            d.second = s % 60;
        } else if (el == "AM" || el == "PM" || el == "A.M." || el == "P.M.") {
            skipBlanks();
            hasAmPm = true;
            if (startsWithI(text, t, "PM") || startsWithI(text, t, "P.M.")) pm = true;
            else if (!(startsWithI(text, t, "AM") || startsWithI(text, t, "A.M.")))
                throw FormatError{1855, "AM/A.M. or PM/P.M. required"};
            t += text.substr(t, 2).find('.') == std::string_view::npos && !(t + 1 < text.size() && text[t + 1] == '.') ? 2 : 4;
        } else if (el == "J") {
            int j = readInt(7);
            DateTime c = civilFromDays(j - 2440588);
            d.year = c.year;
            d.month = c.month;
            d.day = c.day;
        } else {
            throw FormatError{1820, "format code cannot appear in date input format"};
        }
    }
    skipBlanks();
    if (t < text.size()) throw FormatError{1830, "date format picture ends before converting entire input string"};
    if (hasAmPm) {
        if (pm && d.hour < 12) d.hour += 12;
        if (!pm && d.hour == 12) d.hour = 0;
    }
    if (d.day > daysInMonth(d.year, d.month))
        throw FormatError{1839, "date not valid for month specified"};
    if (d.year < 1 || d.year > 9999) throw FormatError{1841, "(full) year must be between -4713 and +9999, and not be 0"};
    return fractionDigits > 0 ? withFraction(d, d.fraction, fractionDigits, 9) : d;
}

std::optional<double> toNumber(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\n' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\n' || s[e - 1] == '\r')) --e;
    if (b == e) return std::nullopt;
    std::string t(s.substr(b, e - b));
    size_t i = 0;
    if (t[i] == '+' || t[i] == '-') ++i;
    bool digits = false;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') { ++i; digits = true; }
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') { ++i; digits = true; }
    }
    if (!digits) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        bool ed = false;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') { ++i; ed = true; }
        if (!ed) return std::nullopt;
    }
    if (i != t.size()) return std::nullopt;
    return std::strtod(t.c_str(), nullptr);
}

double parseNumber(std::string_view text, std::string_view fmt)
{
    std::string cleaned;
    for (char c : text) {
        if (c == ',' && !fmt.empty()) continue;
        if (c == '$') continue;
        cleaned += c;
    }
    auto v = toNumber(cleaned);
    if (!v) throw FormatError{1722, "invalid number"};
    return *v;
}

std::string formatNumberModel(double value, std::string_view fmtIn)
{
    if (auto special = formatNumberElements(value, fmtIn)) return *special;
    std::string fmt = upperAscii(std::string(fmtIn));
    bool fm = false, sign = false, trailingMinus = false, dollar = false;
    if (fmt.compare(0, 2, "FM") == 0) { fm = true; fmt.erase(0, 2); }
    if (!fmt.empty() && fmt[0] == 'S') { sign = true; fmt.erase(0, 1); }
    if (fmt.size() >= 2 && fmt.compare(fmt.size() - 2, 2, "MI") == 0) { trailingMinus = true; fmt.resize(fmt.size() - 2); }
    if (!fmt.empty() && fmt[0] == '$') { dollar = true; fmt.erase(0, 1); }
    size_t point = fmt.find_first_of(".D");
    std::string intPart = point == std::string::npos ? fmt : fmt.substr(0, point);
    std::string fracPart = point == std::string::npos ? "" : fmt.substr(point + 1);
    for (char c : fmt)
        if (c != '9' && c != '0' && c != ',' && c != 'G' && c != '.' && c != 'D')
            throw FormatError{1481, "invalid number format model"};
    int fracDigits = static_cast<int>(fracPart.size());
    bool negative = value < 0;
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", fracDigits, std::fabs(value));
    std::string digits = buf;
    std::string ip = digits.substr(0, digits.find('.'));
    std::string fp = fracDigits > 0 ? digits.substr(digits.find('.') + 1) : "";
    if (ip == "0") ip.clear();
    // FM drops the trailing zeros that stand in 9 positions of the fraction
    while (fm && !fp.empty() && fp.back() == '0' && fracPart[fp.size() - 1] == '9') fp.pop_back();
    int slots = 0;
    for (char c : intPart)
        if (c == '9' || c == '0') ++slots;
    if (static_cast<int>(ip.size()) > slots) {
        size_t width = fmt.size() + 1 + (dollar ? 1 : 0);
        return std::string(width, '#');
    }
    // fill integer digits from the right
    std::string res;
    int di = static_cast<int>(ip.size()) - 1;
    size_t firstZero = intPart.find('0');
    for (int k = static_cast<int>(intPart.size()) - 1; k >= 0; --k) {
        char c = intPart[k];
        if (c == '9' || c == '0') {
            if (di >= 0) res.insert(res.begin(), ip[di--]);
            else if (c == '0' || (firstZero != std::string::npos && static_cast<size_t>(k) >= firstZero)) res.insert(res.begin(), '0');
            else res.insert(res.begin(), ' ');
        } else {  // group separator
            bool anyDigitLeft = di >= 0 || (firstZero != std::string::npos && static_cast<size_t>(k) > firstZero);
            res.insert(res.begin(), anyDigitLeft ? ',' : ' ');
        }
    }
    if (point != std::string::npos) {
        if (res.find_first_not_of(' ') == std::string::npos && fracDigits == 0) res.back() = '0';
        res += '.';
        res += fp;
    } else if (res.find_first_not_of(' ') == std::string::npos) {
        res.back() = '0';
    }
    // the sign goes right before the first non-blank
    size_t first = res.find_first_not_of(' ');
    if (first == std::string::npos) first = res.size();
    std::string prefix = dollar ? "$" : "";
    if (sign) prefix = (negative ? "-" : "+") + prefix;
    else if (!trailingMinus) prefix = (negative ? "-" : " ") + prefix;
    res.insert(first, prefix);
    if (trailingMinus) res += negative ? "-" : " ";
    if (fm) {
        size_t b = res.find_first_not_of(' ');
        res = b == std::string::npos ? "" : res.substr(b);
        while (!res.empty() && res.back() == ' ') res.pop_back();
    }
    return res;
}

}  // namespace tvx::oracle::sandbox
