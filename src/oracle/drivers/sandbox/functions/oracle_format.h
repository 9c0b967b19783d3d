// Values as an Oracle client shows them, and the format models of TO_CHAR, TO_DATE and
// TO_NUMBER. Dates travel inside the sandbox as text "YYYY-MM-DD HH:MM:SS".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tvx::oracle::sandbox {

struct DateTime {
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int fraction = 0;  // nanoseconds (TIMESTAMP)
};

// "YYYY-MM-DD HH:MM:SS", also "YYYY-MM-DD" and "YYYY-MM-DD HH:MM:SS.ffffff[fff]", which may be
// followed by a blank and a time zone (its local time is read).
std::optional<DateTime> parseIsoDate(std::string_view text);
bool looksLikeIsoDate(std::string_view text);
std::string isoDate(const DateTime& d);
std::string isoTimestamp(const DateTime& d);
// d with a fraction of `digits` decimal digits, rounded half up to `precision` digits (at most
// the 9 a DateTime keeps), a carry moving the second on.
DateTime withFraction(DateTime d, int64_t fraction, int digits, int precision);
// NLS_TIMESTAMP_FORMAT for a TIMESTAMP(precision) value: FF shows that many digits, and for 0
// neither digits nor the radix character X before them.
std::string timestampFormatFor(std::string_view format, int precision);

// Days since 1970-01-01 for a civil date, and back.
int64_t daysFromCivil(int y, int m, int d);
DateTime civilFromDays(int64_t days);
// Fractional days since 1970-01-01 00:00:00, and back (rounded to the second).
double toDayNumber(const DateTime& d);
DateTime fromDayNumber(double days);
DateTime now();

// Oracle number display: "1.5", "10", ".5", "-.5"; 15 significant digits.
std::string formatNumber(double value);
std::string formatInteger(int64_t value);

// An error in a format conversion; the SQL function that called turns it into an ORA error.
struct FormatError {
    int code;
    std::string message;
};

// TO_CHAR(date, fmt): throws FormatError (ORA-01821) for an unknown format element.
std::string formatDate(const DateTime& d, std::string_view fmt);
// TO_DATE(text, fmt): throws FormatError (ORA-01861, ORA-01843, ORA-01847 ...).
DateTime parseDate(std::string_view text, std::string_view fmt);
// TO_CHAR(number, fmt): '#' filled when the value does not fit.
std::string formatNumberModel(double value, std::string_view fmt);
// TO_NUMBER(text [, fmt]): throws FormatError ORA-01722 when the text is no number.
double parseNumber(std::string_view text, std::string_view fmt = {});
// A strict number parse of the whole (trimmed) text.
std::optional<double> toNumber(std::string_view text);

}  // namespace tvx::oracle::sandbox
