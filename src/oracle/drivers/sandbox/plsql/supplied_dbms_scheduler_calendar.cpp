// DBMS_SCHEDULER.EVALUATE_CALENDAR_STRING: the next date a repeat interval such as
// "FREQ=WEEKLY; BYDAY=MON,WED; BYHOUR=9" gives after a date. Pure date arithmetic, so the
// sandbox offers it while the scheduler's jobs stay out of reach. What the string leaves out
// (the time of day, the weekday of a weekly interval ...) comes from the start date.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>

#include "oracle/drivers/sandbox/plsql/supplied_args.h"

namespace tvx::oracle::sandbox::plsql {
namespace {

using namespace std::chrono;

enum class Freq { Yearly, Monthly, Weekly, Daily, Hourly, Minutely, Secondly };

struct ByDay {
    int ordinal = 0;  // 2MON: the second Monday; -1FRI: the last Friday; 0: every one
    unsigned weekday = 0;  // 0 Sunday .. 6 Saturday, as std::chrono counts
};

struct Calendar {
    Freq freq = Freq::Daily;
    long interval = 1;
    std::vector<int> months, weeknos, yeardays, monthdays, hours, minutes, seconds;
    std::vector<ByDay> days;
    std::vector<std::string> dates;  // BYDATE: MMDD or MMDDYYYY
};

struct Moment {
    sys_days day;
    long secondOfDay = 0;
    long long key() const { return static_cast<long long>(day.time_since_epoch().count()) * 86400 + secondOfDay; }
};

std::string trimmed(std::string s)
{
    size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    s = s.substr(b, e - b + 1);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, sep);) out.push_back(trimmed(part));
    return out;
}

[[noreturn]] void invalid(Engine& e, const std::string& what)
{
    e.raise(27412, "repeat interval or calendar contains invalid identifier: " + what);
}

int number(Engine& e, const std::string& s, int low, int high, bool negative)
{
    size_t used = 0;
    int n = 0;
    try {
        n = std::stoi(s, &used);
    } catch (const std::exception&) {
        invalid(e, s);
    }
    if (used != s.size() || (n < low && !(negative && n <= -low && n >= -high)) || n > high || (n == 0 && low > 0)) invalid(e, s);
    return n;
}

int nameIndex(const std::string& s, std::initializer_list<const char*> names)
{
    int k = 0;
    for (const char* n : names) {
        if (s.size() >= 3 && std::string(n).compare(0, s.size(), s) == 0) return k;
        ++k;
    }
    return -1;
}

ByDay byDay(Engine& e, const std::string& s)
{
    size_t split = s.find_first_not_of("+-0123456789");
    if (split == std::string::npos) invalid(e, s);
    ByDay d;
    if (split > 0) d.ordinal = number(e, s.substr(0, split), 1, 53, true);
    int w = nameIndex(s.substr(split), {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"});
    if (w < 0) invalid(e, s);
    d.weekday = static_cast<unsigned>((w + 1) % 7);
    return d;
}

Calendar parse(Engine& e, const std::string& text)
{
    Calendar c;
    std::vector<std::string> clauses = split(text, ';');
    if (clauses.empty() || clauses[0].rfind("FREQ", 0) != 0)
        e.raise(27415, "repeat interval or calendar must start with the FREQ= clause");
    for (const std::string& clause : clauses) {
        if (clause.empty()) continue;
        size_t eq = clause.find('=');
        if (eq == std::string::npos) invalid(e, clause);
        std::string name = trimmed(clause.substr(0, eq));
        std::vector<std::string> values = split(clause.substr(eq + 1), ',');
        if (values.empty()) invalid(e, clause);
        auto each = [&](std::vector<int>& to, int low, int high, bool negative) {
            for (const std::string& v : values) to.push_back(number(e, v, low, high, negative));
        };
        if (name == "FREQ") {
            int f = nameIndex(values.at(0), {"YEARLY", "MONTHLY", "WEEKLY", "DAILY", "HOURLY", "MINUTELY", "SECONDLY"});
            if (f < 0 || values.size() != 1) invalid(e, values.at(0));
            c.freq = static_cast<Freq>(f);
        } else if (name == "INTERVAL") {
            c.interval = number(e, values.at(0), 1, 999, false);
        } else if (name == "BYMONTH") {
            for (const std::string& v : values) {
                int m = nameIndex(v, {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY", "AUGUST", "SEPTEMBER",
                                      "OCTOBER", "NOVEMBER", "DECEMBER"});
                c.months.push_back(m >= 0 ? m + 1 : number(e, v, 1, 12, false));
            }
        } else if (name == "BYWEEKNO") each(c.weeknos, 1, 53, true);
        else if (name == "BYYEARDAY") each(c.yeardays, 1, 366, true);
        else if (name == "BYMONTHDAY") each(c.monthdays, 1, 31, true);
        else if (name == "BYHOUR") each(c.hours, 0, 23, false);
        else if (name == "BYMINUTE") each(c.minutes, 0, 59, false);
        else if (name == "BYSECOND") each(c.seconds, 0, 59, false);
        else if (name == "BYDAY") for (const std::string& v : values) c.days.push_back(byDay(e, v));
        else if (name == "BYDATE") {
            for (const std::string& v : values)
                if ((v.size() == 4 || v.size() == 8) && v.find_first_not_of("0123456789") == std::string::npos) c.dates.push_back(v);
                else invalid(e, v);
        } else invalid(e, name);
    }
    return c;
}

int daysIn(year_month ym) { return static_cast<int>(unsigned((ym / last).day())); }

// ISO 8601 week number of a day.
int isoWeek(sys_days d)
{
    weekday wd{d};
    sys_days thursday = d + days{3 - ((wd.c_encoding() + 6) % 7)};
    year_month_day t{thursday};
    sys_days first{t.year() / January / 1};
    return static_cast<int>((thursday - first).count() / 7 + 1);
}

bool listHas(const std::vector<int>& list, int value, int count)
{
    return std::any_of(list.begin(), list.end(), [&](int n) { return n > 0 ? n == value : count + 1 + n == value; });
}

// The n-th (or from the end, -n-th) such weekday within [first, last].
bool nthWeekday(sys_days d, const ByDay& b, sys_days first, sys_days lastDay)
{
    if (b.ordinal > 0) return (d - first).count() / 7 + 1 == b.ordinal;
    return (lastDay - d).count() / 7 + 1 == -b.ordinal;
}

bool dayMatches(const Calendar& c, sys_days d, const Moment& start)
{
    year_month_day ymd{d}, s{start.day};
    int month = static_cast<int>(unsigned(ymd.month())), mday = static_cast<int>(unsigned(ymd.day()));
    sys_days yearStart{ymd.year() / January / 1}, yearEnd{ymd.year() / December / 31};
    int yday = static_cast<int>((d - yearStart).count()) + 1, ydays = static_cast<int>((yearEnd - yearStart).count()) + 1;
    if (!c.months.empty() && std::find(c.months.begin(), c.months.end(), month) == c.months.end()) return false;
    if (!c.weeknos.empty() && !listHas(c.weeknos, isoWeek(d), isoWeek(yearEnd - days{3}))) return false;
    if (!c.yeardays.empty() && !listHas(c.yeardays, yday, ydays)) return false;
    if (!c.monthdays.empty() && !listHas(c.monthdays, mday, daysIn(ymd.year() / ymd.month()))) return false;
    if (!c.dates.empty()) {
        char mmdd[16];
        std::snprintf(mmdd, sizeof mmdd, "%02d%02d", month, mday);
        std::string withYear = mmdd + std::to_string(int(ymd.year()));
        if (std::none_of(c.dates.begin(), c.dates.end(), [&](const std::string& v) { return v == mmdd || v == withYear; })) return false;
    }
    if (!c.days.empty()) {
        bool monthly = c.freq == Freq::Monthly || (c.freq == Freq::Yearly && !c.months.empty());
        sys_days first = monthly ? sys_days{ymd.year() / ymd.month() / 1} : yearStart;
        sys_days lastDay = monthly ? sys_days{ymd.year() / ymd.month() / last} : yearEnd;
        unsigned wd = weekday{d}.c_encoding();
        bool any = std::any_of(c.days.begin(), c.days.end(), [&](const ByDay& b) {
            return b.weekday == wd && (b.ordinal == 0 || nthWeekday(d, b, first, lastDay));
        });
        if (!any) return false;
    }
    bool dayRule = !c.weeknos.empty() || !c.yeardays.empty() || !c.monthdays.empty() || !c.days.empty() || !c.dates.empty();
    // what the string leaves out comes from the start date
    if (c.freq == Freq::Yearly && !dayRule && c.months.empty() && month != static_cast<int>(unsigned(s.month()))) return false;
    if ((c.freq == Freq::Yearly || c.freq == Freq::Monthly) && !dayRule && mday != static_cast<int>(unsigned(s.day()))) return false;
    if (c.freq == Freq::Weekly && !dayRule && weekday{d} != weekday{start.day}) return false;
    long n = c.interval;
    switch (c.freq) {
    case Freq::Yearly: return (int(ymd.year()) - int(s.year())) % n == 0;
    case Freq::Monthly:
        return ((int(ymd.year()) * 12 + month) - (int(s.year()) * 12 + static_cast<int>(unsigned(s.month())))) % n == 0;
    case Freq::Weekly: {
        auto monday = [](sys_days x) { return x - days{(weekday{x}.c_encoding() + 6) % 7}; };
        return ((monday(d) - monday(start.day)).count() / 7) % n == 0;
    }
    case Freq::Daily: return (d - start.day).count() % n == 0;
    default: return true;
    }
}

std::vector<int> allOf(int count)
{
    std::vector<int> v(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) v[static_cast<size_t>(k)] = k;
    return v;
}

// The seconds of a day the calendar may fire at, in order.
std::vector<long> timesOfDay(const Calendar& c, const Moment& start)
{
    long sh = start.secondOfDay / 3600, sm = start.secondOfDay / 60 % 60, ss = start.secondOfDay % 60;
    std::vector<int> h = !c.hours.empty() ? c.hours : c.freq >= Freq::Hourly ? allOf(24) : std::vector<int>{int(sh)};
    std::vector<int> m = !c.minutes.empty() ? c.minutes : c.freq >= Freq::Minutely ? allOf(60) : std::vector<int>{int(sm)};
    std::vector<int> s = !c.seconds.empty() ? c.seconds : c.freq == Freq::Secondly ? allOf(60) : std::vector<int>{int(ss)};
    std::vector<long> out;
    for (int hh : h)
        for (int mm : m)
            for (int x : s) out.push_back(hh * 3600L + mm * 60L + x);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// HOURLY, MINUTELY, SECONDLY: only every interval-th hour, minute or second counted from the start.
bool onInterval(const Calendar& c, const Moment& m, const Moment& start)
{
    long long unit = c.freq == Freq::Hourly ? 3600 : c.freq == Freq::Minutely ? 60 : c.freq == Freq::Secondly ? 1 : 0;
    if (!unit) return true;
    long long from = start.key() - start.key() % unit, at = m.key() - m.key() % unit;
    return ((at - from) / unit) % c.interval == 0;
}

Moment momentOf(Engine& e, const PlValue& v)
{
    TypeSpec date;
    date.base = TypeSpec::Base::Date;
    std::string iso = e.coerce(v, &date, 0).rawText();
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (std::sscanf(iso.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) < 3)
        e.raise(1858, "a non-numeric character was found where a numeric was expected");
    return Moment{sys_days{year{y} / mo / d}, h * 3600L + mi * 60L + s};
}

Moment now()
{
    auto t = floor<seconds>(system_clock::now());
    sys_days d = floor<days>(t);
    return Moment{d, static_cast<long>((t - d).count())};
}

std::string isoOf(const Moment& m)
{
    year_month_day ymd{m.day};
    char out[64];
    std::snprintf(out, sizeof out, "%04d-%02u-%02u %02ld:%02ld:%02ld", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()),
                  m.secondOfDay / 3600, m.secondOfDay / 60 % 60, m.secondOfDay % 60);
    return out;
}

}  // namespace

bool dbmsSchedulerCalendar(Engine& e, const std::string& proc, const NamePart& p)
{
    if (proc != "EVALUATE_CALENDAR_STRING") return false;
    Args a(e, p, {"CALENDAR_STRING", "START_DATE", "RETURN_DATE_AFTER", "NEXT_RUN_DATE"});
    Calendar c = parse(e, a.text(0));
    PlValue startArg = a.value(1), afterArg = a.value(2);
    Moment start = startArg.isNull() ? now() : momentOf(e, startArg);
    Moment after = afterArg.isNull() ? now() : momentOf(e, afterArg);
    std::vector<long> times = timesOfDay(c, start);
    sys_days from = std::max(after.day, start.day);
    constexpr int kYearsSearched = 400;  // the Gregorian calendar repeats after 400 years
    for (sys_days d = from; d < from + days{366 * kYearsSearched}; d += days{1}) {
        if (!dayMatches(c, d, start)) continue;
        for (long t : times) {
            Moment m{d, t};
            if (m.key() > after.key() && m.key() >= start.key() && onInterval(c, m, start)) {
                a.out(3, PlValue::date(isoOf(m)));
                return true;
            }
        }
    }
    e.raise(27419, "unable to determine valid execution date from repeat interval");
}

}  // namespace tvx::oracle::sandbox::plsql
