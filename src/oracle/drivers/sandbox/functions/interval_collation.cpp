#include "oracle/drivers/sandbox/functions/interval_collation.h"

#include <sqlite3.h>

#include <cstring>
#include <optional>

#include "oracle/drivers/sandbox/functions/interval_values.h"

namespace tvx::oracle::sandbox {
namespace {

// Only a signed text can be an interval; the test spares the parse for other text.
std::optional<Interval> intervalOf(std::string_view text)
{
    if (text.empty() || (text[0] != '+' && text[0] != '-')) return std::nullopt;
    return parseInterval(text);
}

int bytewise(std::string_view a, std::string_view b)
{
    int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return c ? c : (a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0);
}

int signedCompare(const Interval& a, const Interval& b)
{
    if (a.negative != b.negative) return a.negative ? -1 : 1;
    int magnitude = a.yearMonth ? (a.months > b.months) - (a.months < b.months)
                                : a.seconds != b.seconds ? (a.seconds > b.seconds ? 1 : -1) : (a.nanos > b.nanos) - (a.nanos < b.nanos);
    return a.negative ? -magnitude : magnitude;
}

int collate(void*, int na, const void* a, int nb, const void* b)
{
    std::string_view x(static_cast<const char*>(a), static_cast<size_t>(na)), y(static_cast<const char*>(b), static_cast<size_t>(nb));
    return compareIntervalTexts(x, y);
}

}  // namespace

int compareIntervalTexts(std::string_view a, std::string_view b)
{
    auto x = intervalOf(a);
    auto y = x ? intervalOf(b) : std::nullopt;
    if (!x || !y || x->yearMonth != y->yearMonth) return bytewise(a, b);
    return signedCompare(*x, *y);
}

void registerIntervalCollation(sqlite3* db)
{
    sqlite3_create_collation_v2(db, kIntervalCollation, SQLITE_UTF8, nullptr, collate, nullptr);
}

}  // namespace tvx::oracle::sandbox
