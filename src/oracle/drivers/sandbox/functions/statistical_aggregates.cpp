#include "oracle/drivers/sandbox/functions/statistical_aggregates.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "oracle/drivers/sandbox/functions/decimal_rounding.h"
#include "oracle/drivers/sandbox/functions/sql_function_values.h"

namespace tvx::oracle::sandbox {
namespace {

// The rows of the group or of the window frame. A frame loses its rows in the order they came,
// so the oldest is at the front. Rows with a NULL argument never enter (Oracle skips them).
template <class Row>
using Rows = std::deque<Row>;

template <class Row>
Rows<Row>* rowsOf(sqlite3_context* c, bool create)
{
    auto* slot = static_cast<Rows<Row>**>(sqlite3_aggregate_context(c, create ? sizeof(Rows<Row>*) : 0));
    if (!slot) return nullptr;
    if (!*slot && create) *slot = new Rows<Row>();
    return *slot;
}

template <class Row>
void freeRows(sqlite3_context* c)
{
    delete rowsOf<Row>(c, false);
}

bool anyNull(int n, sqlite3_value** a)
{
    for (int i = 0; i < n; ++i)
        if (sqlite3_value_type(a[i]) == SQLITE_NULL) return true;
    return false;
}

// --- one argument: MEDIAN, VARIANCE, STDDEV ------------------------------------------------------

enum class Statistic { Median, VarianceSample, VarianceOracle, VariancePopulation, StddevSample, StddevOracle, StddevPopulation };

void stepOne(sqlite3_context* c, int, sqlite3_value** a)
{
    if (anyNull(1, a)) return;
    auto* r = rowsOf<double>(c, true);
    if (!r) return sqlite3_result_error_nomem(c);
    r->push_back(sqlite3_value_double(a[0]));
}

void inverseOne(sqlite3_context* c, int, sqlite3_value** a)
{
    auto* r = rowsOf<double>(c, false);
    if (!anyNull(1, a) && r && !r->empty()) r->pop_front();
}

template <Statistic what>
void valueOne(sqlite3_context* c)
{
    auto* r = rowsOf<double>(c, false);
    if (!r || r->empty()) return sqlite3_result_null(c);
    const std::deque<double>& v = *r;
    const double n = static_cast<double>(v.size());
    if constexpr (what == Statistic::Median) {
        std::vector<double> sorted(v.begin(), v.end());
        size_t mid = sorted.size() / 2;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(mid), sorted.end());
        double upper = sorted[mid];
        if (sorted.size() % 2) return resultNumber(c, upper);
        double lower = *std::max_element(sorted.begin(), sorted.begin() + static_cast<long>(mid));
        return resultNumber(c, (lower + upper) / 2);
    }
    double mean = 0;
    for (double x : v) mean += x;
    mean /= n;
    double squares = 0;
    for (double x : v) squares += (x - mean) * (x - mean);
    bool population = what == Statistic::VariancePopulation || what == Statistic::StddevPopulation;
    bool sample = what == Statistic::VarianceSample || what == Statistic::StddevSample;
    if (v.size() == 1 && sample) return sqlite3_result_null(c);  // the _SAMP forms of one row
    double variance = population ? squares / n : v.size() == 1 ? 0 : squares / (n - 1);
    bool stddev = what == Statistic::StddevSample || what == Statistic::StddevOracle || what == Statistic::StddevPopulation;
    resultNumber(c, decimalDigits(stddev ? std::sqrt(variance) : variance));
}

template <Statistic what>
void finalOne(sqlite3_context* c)
{
    valueOne<what>(c);
    freeRows<double>(c);
}

// --- two arguments (y, x): CORR, COVAR_*, REGR_* -------------------------------------------------

using Pair = std::pair<double, double>;

enum class Bivariate { Corr, CovarPop, CovarSamp, Slope, Intercept, Count, R2, AvgX, AvgY, Sxx, Syy, Sxy };

void stepTwo(sqlite3_context* c, int, sqlite3_value** a)
{
    if (anyNull(2, a)) return;
    auto* r = rowsOf<Pair>(c, true);
    if (!r) return sqlite3_result_error_nomem(c);
    r->emplace_back(sqlite3_value_double(a[0]), sqlite3_value_double(a[1]));
}

void inverseTwo(sqlite3_context* c, int, sqlite3_value** a)
{
    auto* r = rowsOf<Pair>(c, false);
    if (!anyNull(2, a) && r && !r->empty()) r->pop_front();
}

struct Moments {
    double n = 0, meanY = 0, meanX = 0, syy = 0, sxx = 0, sxy = 0;
};

Moments momentsOf(const std::deque<Pair>& rows)
{
    Moments m;
    m.n = static_cast<double>(rows.size());
    for (const Pair& p : rows) {
        m.meanY += p.first;
        m.meanX += p.second;
    }
    m.meanY /= m.n;
    m.meanX /= m.n;
    for (const Pair& p : rows) {
        double dy = p.first - m.meanY, dx = p.second - m.meanX;
        m.syy += dy * dy;
        m.sxx += dx * dx;
        m.sxy += dx * dy;
    }
    return m;
}

// Oracle's definitions (SQL Language Reference): y is the first argument, x the second.
std::optional<double> bivariate(Bivariate what, const Moments& m)
{
    switch (what) {
    case Bivariate::Count: return m.n;
    case Bivariate::AvgY: return m.meanY;
    case Bivariate::AvgX: return m.meanX;
    case Bivariate::Syy: return m.syy;
    case Bivariate::Sxx: return m.sxx;
    case Bivariate::Sxy: return m.sxy;
    case Bivariate::CovarPop: return m.sxy / m.n;
    case Bivariate::CovarSamp: return m.n > 1 ? std::optional<double>(m.sxy / (m.n - 1)) : std::nullopt;
    case Bivariate::Corr: return m.sxx > 0 && m.syy > 0 ? std::optional<double>(m.sxy / std::sqrt(m.sxx * m.syy)) : std::nullopt;
    case Bivariate::Slope: return m.sxx > 0 ? std::optional<double>(m.sxy / m.sxx) : std::nullopt;
    case Bivariate::Intercept: return m.sxx > 0 ? std::optional<double>(m.meanY - m.sxy / m.sxx * m.meanX) : std::nullopt;
    case Bivariate::R2:
        if (m.sxx == 0) return std::nullopt;
        if (m.syy == 0) return 1.0;
        return m.sxy * m.sxy / (m.sxx * m.syy);
    }
    return std::nullopt;
}

template <Bivariate what>
void valueTwo(sqlite3_context* c)
{
    auto* r = rowsOf<Pair>(c, false);
    if (!r || r->empty()) return what == Bivariate::Count ? sqlite3_result_int(c, 0) : sqlite3_result_null(c);
    std::optional<double> v = bivariate(what, momentsOf(*r));
    if (!v || !std::isfinite(*v)) return sqlite3_result_null(c);
    resultNumber(c, decimalDigits(*v));
}

template <Bivariate what>
void finalTwo(sqlite3_context* c)
{
    valueTwo<what>(c);
    freeRows<Pair>(c);
}

// --- STATS_MODE: the most frequent value; of several, the least ---------------------------------

struct Held {
    sqlite3_value* v;
    explicit Held(sqlite3_value* a) : v(sqlite3_value_dup(a)) {}
    Held(Held&& o) noexcept : v(std::exchange(o.v, nullptr)) {}
    Held& operator=(Held&& o) noexcept { std::swap(v, o.v); return *this; }
    ~Held() { sqlite3_value_free(v); }
};

// Numbers before text, numbers by value, text by its bytes (Oracle's binary comparison).
struct ValueOrder {
    bool operator()(sqlite3_value* a, sqlite3_value* b) const
    {
        bool na = sqlite3_value_numeric_type(a) != SQLITE_TEXT && sqlite3_value_type(a) != SQLITE_BLOB;
        bool nb = sqlite3_value_numeric_type(b) != SQLITE_TEXT && sqlite3_value_type(b) != SQLITE_BLOB;
        if (na != nb) return na;
        if (na) return sqlite3_value_double(a) < sqlite3_value_double(b);
        std::string_view ta(reinterpret_cast<const char*>(sqlite3_value_blob(a)), static_cast<size_t>(sqlite3_value_bytes(a)));
        std::string_view tb(reinterpret_cast<const char*>(sqlite3_value_blob(b)), static_cast<size_t>(sqlite3_value_bytes(b)));
        return ta < tb;
    }
};

void stepMode(sqlite3_context* c, int, sqlite3_value** a)
{
    if (anyNull(1, a)) return;
    auto* r = rowsOf<Held>(c, true);
    if (!r) return sqlite3_result_error_nomem(c);
    r->emplace_back(a[0]);
}

void inverseMode(sqlite3_context* c, int, sqlite3_value** a)
{
    auto* r = rowsOf<Held>(c, false);
    if (!anyNull(1, a) && r && !r->empty()) r->pop_front();
}

void valueMode(sqlite3_context* c)
{
    auto* r = rowsOf<Held>(c, false);
    if (!r || r->empty()) return sqlite3_result_null(c);
    std::map<sqlite3_value*, size_t, ValueOrder> counts;
    for (const Held& h : *r) ++counts[h.v];
    auto best = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it->second > best->second) best = it;
    sqlite3_result_value(c, best->first);
}

void finalMode(sqlite3_context* c)
{
    valueMode(c);
    freeRows<Held>(c);
}

}  // namespace

void registerStatisticalAggregates(sqlite3* db)
{
    constexpr int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS;
    struct One {
        const char* name;
        void (*final)(sqlite3_context*);
        void (*value)(sqlite3_context*);
    };
    static const One ones[] = {
        {"MEDIAN", finalOne<Statistic::Median>, valueOne<Statistic::Median>},
        {"VARIANCE", finalOne<Statistic::VarianceOracle>, valueOne<Statistic::VarianceOracle>},
        {"VAR_SAMP", finalOne<Statistic::VarianceSample>, valueOne<Statistic::VarianceSample>},
        {"VAR_POP", finalOne<Statistic::VariancePopulation>, valueOne<Statistic::VariancePopulation>},
        {"STDDEV", finalOne<Statistic::StddevOracle>, valueOne<Statistic::StddevOracle>},
        {"STDDEV_SAMP", finalOne<Statistic::StddevSample>, valueOne<Statistic::StddevSample>},
        {"STDDEV_POP", finalOne<Statistic::StddevPopulation>, valueOne<Statistic::StddevPopulation>},
    };
    for (const One& f : ones)
        sqlite3_create_window_function(db, f.name, 1, flags, nullptr, stepOne, f.final, f.value, inverseOne, nullptr);
    struct Two {
        const char* name;
        void (*final)(sqlite3_context*);
        void (*value)(sqlite3_context*);
    };
#define TVX_BIVARIATE(name, kind) {name, finalTwo<Bivariate::kind>, valueTwo<Bivariate::kind>}
    static const Two twos[] = {
        TVX_BIVARIATE("CORR", Corr),          TVX_BIVARIATE("COVAR_POP", CovarPop),   TVX_BIVARIATE("COVAR_SAMP", CovarSamp),
        TVX_BIVARIATE("REGR_SLOPE", Slope),   TVX_BIVARIATE("REGR_INTERCEPT", Intercept), TVX_BIVARIATE("REGR_COUNT", Count),
        TVX_BIVARIATE("REGR_R2", R2),         TVX_BIVARIATE("REGR_AVGX", AvgX),       TVX_BIVARIATE("REGR_AVGY", AvgY),
        TVX_BIVARIATE("REGR_SXX", Sxx),       TVX_BIVARIATE("REGR_SYY", Syy),         TVX_BIVARIATE("REGR_SXY", Sxy),
    };
#undef TVX_BIVARIATE
    for (const Two& f : twos)
        sqlite3_create_window_function(db, f.name, 2, flags, nullptr, stepTwo, f.final, f.value, inverseTwo, nullptr);
    sqlite3_create_window_function(db, "STATS_MODE", 1, flags, nullptr, stepMode, finalMode, valueMode, inverseMode, nullptr);
}

}  // namespace tvx::oracle::sandbox
