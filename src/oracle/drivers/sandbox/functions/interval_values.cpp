#include "oracle/drivers/sandbox/functions/interval_values.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tvx::oracle::sandbox {
namespace {

constexpr int64_t kNanosPerSecond = 1000000000;
constexpr int64_t kSecondsPerDay = 86400;

// Reads text left to right: digits, separators.
struct Reader {
    std::string_view s;
    size_t at = 0;

    bool end() const { return at >= s.size(); }
    bool take(char c)
    {
        if (at < s.size() && s[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    // Digits as a number; nullopt when none or too many.
    std::optional<int64_t> number(int* digits = nullptr)
    {
        size_t from = at;
        int64_t v = 0;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9' && at - from < 18) v = v * 10 + (s[at++] - '0');
        if (at == from || (at < s.size() && s[at] >= '0' && s[at] <= '9')) return std::nullopt;
        if (digits) *digits = static_cast<int>(at - from);
        return v;
    }
    // ".ddd" as nanoseconds, 0 when there is no point.
    std::optional<int> fraction()
    {
        if (!take('.')) return 0;
        int digits = 0;
        size_t from = at;
        auto v = number(&digits);
        if (!v && at == from) return 0;  // "10." is ten seconds
        if (!v || digits > 9) return std::nullopt;
        int64_t n = *v;
        for (int i = digits; i < 9; ++i) n *= 10;
        return static_cast<int>(n);
    }
};

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

int digitCount(int64_t v)
{
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

std::string padded(int64_t v, int width)
{
    std::string s = std::to_string(v);
    return s.size() < static_cast<size_t>(width) ? std::string(static_cast<size_t>(width) - s.size(), '0') + s : s;
}

[[noreturn]] void invalid() { throw FormatError{1867, "the interval is invalid"}; }
[[noreturn]] void tooSmall() { throw FormatError{1873, "the leading precision of the interval is too small"}; }

int fieldIndex(std::string_view f)
{
    static const char* const names[] = {"DAY", "HOUR", "MINUTE", "SECOND"};
    for (int i = 0; i < 4; ++i)
        if (f == names[i]) return i;
    invalid();
}

// The fields of a DAY TO SECOND text from field `first` to field `last` (0 DAY .. 3 SECOND).
Interval readDayToSecond(Reader& r, int first, int last, int leading)
{
    static const int64_t unit[] = {kSecondsPerDay, 3600, 60, 1};
    static const int64_t limit[] = {0, 23, 59, 59};
    static const FormatError outOfRange[] = {{1867, "the interval is invalid"},
                                             {1850, "hour must be between 0 and 23"},
                                             {1851, "minutes must be between 0 and 59"},
                                             {1852, "seconds must be between 0 and 59"}};
    Interval v;
    for (int f = first; f <= last; ++f) {
        if (f > first && !r.take(f == 1 ? ' ' : ':')) invalid();
        int digits = 0;
        auto n = r.number(&digits);
        if (!n) invalid();
        if (f == first && digits > leading) tooSmall();
        if (f > first && *n > limit[f]) throw outOfRange[f];
        v.seconds += *n * unit[f];
        if (f == 3) {
            auto ns = r.fraction();
            if (!ns) invalid();
            v.nanos = *ns;
        }
    }
    if (!r.end()) invalid();
    return v;
}

// The stored form's sign, or none.
bool readSign(Reader& r, bool required, bool& negative)
{
    negative = r.take('-');
    return negative || r.take('+') || !required;
}

Interval normalized(Interval v, bool negative)
{
    v.negative = negative && (v.months != 0 || v.seconds != 0 || v.nanos != 0);
    return v;
}

}  // namespace

std::optional<Interval> parseInterval(std::string_view text)
{
    Reader r{text};
    bool negative = false;
    if (!readSign(r, true, negative)) return std::nullopt;
    auto lead = r.number();
    if (!lead) return std::nullopt;
    Interval v;
    if (r.take('-')) {
        int digits = 0;
        auto m = r.number(&digits);
        if (!m || digits != 2 || *m > 11 || !r.end()) return std::nullopt;
        v.yearMonth = true;
        v.months = *lead * 12 + *m;
        return normalized(v, negative);
    }
    if (!r.take(' ')) return std::nullopt;
    try {
        Interval ds = readDayToSecond(r, 1, 3, 18);
        ds.seconds += *lead * kSecondsPerDay;
        return normalized(ds, negative);
    } catch (const FormatError&) {
        return std::nullopt;
    }
}

std::string formatInterval(const Interval& v, int leading, int fraction)
{
    std::string out = v.negative ? "-" : "+";
    if (v.yearMonth) {
        if (digitCount(v.months / 12) > leading) tooSmall();
        return out + padded(v.months / 12, leading) + "-" + padded(v.months % 12, 2);
    }
    int64_t unit = 1;
    for (int i = fraction; i < 9; ++i) unit *= 10;
    int64_t seconds = v.seconds, nanos = (v.nanos + unit / 2) / unit * unit;
    if (nanos >= kNanosPerSecond) {
        ++seconds;
        nanos -= kNanosPerSecond;
    }
    int64_t days = seconds / kSecondsPerDay, rest = seconds % kSecondsPerDay;
    if (digitCount(days) > leading) tooSmall();
    out += padded(days, leading) + " " + padded(rest / 3600, 2) + ":" + padded(rest / 60 % 60, 2) + ":" + padded(rest % 60, 2);
    if (fraction > 0) out += "." + padded(nanos, 9).substr(0, static_cast<size_t>(fraction));
    return out;
}

std::string intervalLiteral(std::string_view text, std::string_view first, int leading, std::string_view last, int fraction)
{
    Reader r{trimmed(text)};
    bool negative = false;
    readSign(r, false, negative);
    if (first == "YEAR" || first == "MONTH") {
        Interval v;
        v.yearMonth = true;
        int digits = 0;
        auto lead = r.number(&digits);
        if (!lead) invalid();
        if (digits > leading) tooSmall();
        v.months = first == "YEAR" ? *lead * 12 : *lead;
        if (last == "MONTH" && first == "YEAR") {
            auto m = r.take('-') ? r.number() : std::nullopt;
            if (!m) invalid();
            if (*m > 11) throw FormatError{1843, "not a valid month"};
            v.months += *m;
        } else if (!last.empty()) {
            invalid();
        }
        if (!r.end()) invalid();
        return formatInterval(normalized(v, negative), first == "YEAR" ? leading : std::max(kDefaultLeading, digitCount(v.months / 12)),
                              0);
    }
    int from = fieldIndex(first), to = last.empty() ? from : fieldIndex(last);
    if (to < from) invalid();
    Interval v = readDayToSecond(r, from, to, leading);
    int64_t days = v.seconds / kSecondsPerDay;
    return formatInterval(normalized(v, negative), from == 0 ? leading : std::max(kDefaultLeading, digitCount(days)), fraction);
}

Interval numberToInterval(double n, std::string_view unit, bool yearMonth)
{
    std::string u;
    for (char c : trimmed(unit)) u += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    long double scale = 0;
    if (yearMonth) scale = u == "YEAR" ? 12 : u == "MONTH" ? 1 : 0;
    else scale = u == "DAY" ? 86400e9L : u == "HOUR" ? 3600e9L : u == "MINUTE" ? 60e9L : u == "SECOND" ? 1e9L : 0;
    if (scale == 0) throw FormatError{1760, "illegal argument for function"};
    return intervalFromAmount(static_cast<long double>(n) * scale, yearMonth);
}

std::optional<Interval> textToInterval(std::string_view text, bool yearMonth)
{
    Reader r{trimmed(text)};
    bool negative = false;
    readSign(r, false, negative);
    auto lead = r.number();
    if (!lead) return std::nullopt;
    Interval v;
    v.yearMonth = yearMonth;
    if (yearMonth) {
        auto m = r.take('-') ? r.number() : std::nullopt;
        if (!m || *m > 11 || !r.end()) return std::nullopt;
        v.months = *lead * 12 + *m;
        return normalized(v, negative);
    }
    if (!r.take(' ')) return std::nullopt;
    try {
        v = readDayToSecond(r, 1, 3, 18);
    } catch (const FormatError&) {
        return std::nullopt;
    }
    v.seconds += *lead * kSecondsPerDay;
    return normalized(v, negative);
}

long double intervalAmount(const Interval& v)
{
    long double a = v.yearMonth ? static_cast<long double>(v.months)
                                : static_cast<long double>(v.seconds) * kNanosPerSecond + v.nanos;
    return v.negative ? -a : a;
}

Interval intervalFromAmount(long double amount, bool yearMonth)
{
    Interval v;
    v.yearMonth = yearMonth;
    long double a = std::fabs(std::round(amount));
    if (yearMonth) {
        v.months = static_cast<int64_t>(a);
    } else {
        v.seconds = static_cast<int64_t>(std::floor(a / kNanosPerSecond));
        v.nanos = static_cast<int>(a - static_cast<long double>(v.seconds) * kNanosPerSecond);
    }
    return normalized(v, amount < 0);
}

DateTime addInterval(const DateTime& d, const Interval& v, bool subtract)
{
    bool back = v.negative != subtract;
    DateTime r = d;
    if (v.yearMonth) {
        int64_t total = d.year * 12LL + (d.month - 1) + (back ? -v.months : v.months);
        r.year = static_cast<int>(total / 12);
        r.month = static_cast<int>(total % 12) + 1;
        if (civilFromDays(daysFromCivil(r.year, r.month, d.day)).month != r.month)
            throw FormatError{1839, "date not valid for month specified"};
        return r;
    }
    int64_t secs = daysFromCivil(d.year, d.month, d.day) * kSecondsPerDay + d.hour * 3600 + d.minute * 60 + d.second;
    int64_t nanos = d.fraction + (back ? -v.nanos : v.nanos);
    secs += back ? -v.seconds : v.seconds;
    if (nanos < 0) {
        nanos += kNanosPerSecond;
        --secs;
    } else if (nanos >= kNanosPerSecond) {
        nanos -= kNanosPerSecond;
        ++secs;
    }
    int64_t days = secs >= 0 ? secs / kSecondsPerDay : -((-secs + kSecondsPerDay - 1) / kSecondsPerDay);
    int64_t rest = secs - days * kSecondsPerDay;
    r = civilFromDays(days);
    r.hour = static_cast<int>(rest / 3600);
    r.minute = static_cast<int>(rest / 60 % 60);
    r.second = static_cast<int>(rest % 60);
    r.fraction = static_cast<int>(nanos);
    return r;
}

Interval datetimeDifference(const DateTime& a, const DateTime& b)
{
    auto secondsOf = [](const DateTime& d) {
        return daysFromCivil(d.year, d.month, d.day) * kSecondsPerDay + d.hour * 3600 + d.minute * 60 + d.second;
    };
    long double ns = static_cast<long double>(secondsOf(a) - secondsOf(b)) * kNanosPerSecond + (a.fraction - b.fraction);
    return intervalFromAmount(ns, false);
}

double rangeOffset(const Interval& v)
{
    long double amount = intervalAmount(v);
    return static_cast<double>(v.yearMonth ? amount * 32 * kSecondsPerDay : amount / kNanosPerSecond);
}

}  // namespace tvx::oracle::sandbox
