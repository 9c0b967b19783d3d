#include "oracle/drivers/sandbox/functions/exact_sums.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>

namespace tvx::oracle::sandbox {
namespace {

struct Sum {
    // all members start as zero bytes (sqlite3_aggregate_context)
    int64_t count;    // values added and not yet taken away
    bool fractional;  // some value was no integer, or the integers overflowed
    int64_t whole;
    double total, compensation;  // Neumaier's running sum and its lost low-order part

    void addDouble(double v)
    {
        double t = total + v;
        compensation += std::fabs(total) >= std::fabs(v) ? (total - t) + v : (v - t) + total;
        total = t;
    }
    void toDouble()
    {
        fractional = true;
        total = static_cast<double>(whole);
        compensation = 0;
    }
    void add(sqlite3_value* v, int sign)
    {
        int type = sqlite3_value_numeric_type(v);
        if (type == SQLITE_NULL) return;
        count += sign;
        if (type == SQLITE_INTEGER && !fractional) {
            int64_t r;
            if (!__builtin_add_overflow(whole, sign * sqlite3_value_int64(v), &r)) {
                whole = r;
                return;
            }
            toDouble();
        }
        if (!fractional) toDouble();
        addDouble(sign * sqlite3_value_double(v));
    }
    double value() const { return !fractional ? static_cast<double>(whole) : total + compensation; }
};

Sum* state(sqlite3_context* c, bool create)
{
    return static_cast<Sum*>(sqlite3_aggregate_context(c, create ? static_cast<int>(sizeof(Sum)) : 0));
}

void step(sqlite3_context* c, int, sqlite3_value** a)
{
    if (Sum* s = state(c, true)) s->add(a[0], 1);
}

void inverse(sqlite3_context* c, int, sqlite3_value** a)
{
    if (Sum* s = state(c, true)) s->add(a[0], -1);
}

void sumValue(sqlite3_context* c)
{
    Sum* s = state(c, false);
    if (!s || s->count == 0) return sqlite3_result_null(c);
    if (!s->fractional) return sqlite3_result_int64(c, s->whole);
    sqlite3_result_double(c, s->value());
}

void avgValue(sqlite3_context* c)
{
    Sum* s = state(c, false);
    if (!s || s->count == 0) return sqlite3_result_null(c);
    sqlite3_result_double(c, s->value() / static_cast<double>(s->count));
}

}  // namespace

void registerExactSums(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_window_function(db, "SUM", 1, flags, nullptr, step, sumValue, sumValue, inverse, nullptr);
    sqlite3_create_window_function(db, "AVG", 1, flags, nullptr, step, avgValue, avgValue, inverse, nullptr);
}

}  // namespace tvx::oracle::sandbox
