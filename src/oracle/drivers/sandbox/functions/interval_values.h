// INTERVAL YEAR TO MONTH and INTERVAL DAY TO SECOND values. They travel inside the sandbox as
// the text Oracle shows for them, always signed ("+01-06", "+02 00:00:00.000000"), so a query
// shows them as they are and the leading sign tells them from other text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "oracle/drivers/sandbox/functions/oracle_format.h"

namespace tvx::oracle::sandbox {

struct Interval {
    bool yearMonth = false;
    bool negative = false;
    int64_t months = 0;   // YEAR TO MONTH: the whole span in months
    int64_t seconds = 0;  // DAY TO SECOND: the whole span in seconds ...
    int nanos = 0;        // ... and the nanoseconds beyond them
};

// The column types as SQLite declares them: without "INT" in the name, which would give the
// column SQLite's INTEGER affinity, and with "TEXT", which keeps values as they are.
inline constexpr const char* kYearToMonthType = "YEAR_TO_MONTH_TEXT";
inline constexpr const char* kDayToSecondType = "DAY_TO_SECOND_TEXT";

inline constexpr int kDefaultLeading = 2;   // DAY and YEAR precision when none is given
inline constexpr int kDefaultFraction = 6;  // fractional seconds when none is given

// The stored form back as a value; nullopt for any other text.
std::optional<Interval> parseInterval(std::string_view text);

// The form Oracle shows for a value of INTERVAL YEAR(leading) TO MONTH or INTERVAL
// DAY(leading) TO SECOND(fraction), the fraction rounded. Throws FormatError ORA-01873 when the
// days or years need more than `leading` digits.
std::string formatInterval(const Interval& v, int leading, int fraction);

// INTERVAL 'text' first[(leading[, fraction])] [TO last[(fraction)]]: fields YEAR, MONTH, DAY,
// HOUR, MINUTE, SECOND. Throws FormatError ORA-01867 (text that does not fit the fields),
// ORA-01873 (leading precision too small), ORA-01850 / 01851 / 01852 (hour, minute, second out of range).
std::string intervalLiteral(std::string_view text, std::string_view first, int leading, std::string_view last, int fraction);

// NUMTOYMINTERVAL(n, unit) and NUMTODSINTERVAL(n, unit); throws FormatError ORA-01760 for an
// unknown unit.
Interval numberToInterval(double n, std::string_view unit, bool yearMonth);

// TO_YMINTERVAL('[-]y-m') and TO_DSINTERVAL('[-]d h:m:s[.f]'); nullopt when the text is no such interval.
std::optional<Interval> textToInterval(std::string_view text, bool yearMonth);

// The value in nanoseconds (DAY TO SECOND) or months, signed, as a long double.
long double intervalAmount(const Interval& v);
Interval intervalFromAmount(long double amount, bool yearMonth);

// A DATE or TIMESTAMP moved by an interval; ORA-01839 when a month's day does not exist there.
DateTime addInterval(const DateTime& d, const Interval& v, bool subtract);
// a - b of two datetimes as an interval of days to seconds.
Interval datetimeDifference(const DateTime& a, const DateTime& b);

// An interval as an offset in the seconds of the SQL function SBX_RANGE_KEY: a month is 32 days.
double rangeOffset(const Interval& v);

}  // namespace tvx::oracle::sandbox
