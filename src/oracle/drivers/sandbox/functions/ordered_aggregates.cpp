#include "oracle/drivers/sandbox/functions/ordered_aggregates.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "oracle/drivers/sandbox/functions/oracle_format.h"
#include "oracle/drivers/sandbox/functions/sort_keys.h"
#include "oracle/drivers/sandbox/functions/sql_function_values.h"

namespace tvx::oracle::sandbox {
namespace {

struct Entry {
    Keys key;
    Key value;
};

struct State {
    std::vector<Entry> entries;
    Keys x;  // the hypothetical row, or the percentile
    bool hasX = false;
    long long desc = 0;
    bool last = false;
};

State* stateOf(sqlite3_context* c, bool create)
{
    auto** slot = static_cast<State**>(sqlite3_aggregate_context(c, create ? static_cast<int>(sizeof(State*)) : 0));
    if (!slot) return nullptr;
    if (!*slot && create) *slot = new (std::nothrow) State;
    return *slot;
}

void resultKey(sqlite3_context* c, const Key& k)
{
    if (k.null) sqlite3_result_null(c);
    else if (k.number) resultNumber(c, k.n);
    else resultText(c, k.s);
}

int kindOf(sqlite3_context* c) { return *static_cast<const int*>(sqlite3_user_data(c)); }

Keys keysOf(sqlite3_value** a, int from, int to)
{
    Keys k;
    for (int i = from; i < to; ++i) k.push_back(keyOf(a[i]));
    return k;
}

// The arguments: within group (x1..xn, k1..kn, desc); keep (value, k1..kn, desc, last).
Entry entryOf(sqlite3_context* c, int n, sqlite3_value** a)
{
    if (kindOf(c) >= 10) return {keysOf(a, 1, n - 2), keyOf(a[0])};
    return {keysOf(a, (n - 1) / 2, n - 1), Key{true, false, 0, {}}};
}

void step(sqlite3_context* c, int n, sqlite3_value** a)
{
    State* s = stateOf(c, true);
    if (!s) return sqlite3_result_error_nomem(c);
    bool keep = kindOf(c) >= 10;
    s->desc = sqlite3_value_int64(a[keep ? n - 2 : n - 1]);
    if (keep) s->last = sqlite3_value_int(a[n - 1]) != 0;
    if (!keep && !s->hasX) {
        s->x = keysOf(a, 0, (n - 1) / 2);
        s->hasX = true;
    }
    s->entries.push_back(entryOf(c, n, a));
}

void inverse(sqlite3_context* c, int n, sqlite3_value** a)
{
    State* s = stateOf(c, false);
    if (!s) return;
    Entry gone = entryOf(c, n, a);
    for (auto it = s->entries.begin(); it != s->entries.end(); ++it)
        if (it->key == gone.key && it->value == gone.value) {
            s->entries.erase(it);
            return;
        }
}

void percentile(sqlite3_context* c, const State& s, bool continuous)
{
    if (s.x.size() != 1 || s.x[0].null) return sqlite3_result_null(c);
    if (!s.x[0].number || s.x[0].n < 0 || s.x[0].n > 1)
        return resultError(c, 30493, "The percentile value should be a number between 0 and 1.");
    std::vector<Key> keys;
    for (const Entry& e : s.entries)
        if (!e.key[0].null) keys.push_back(e.key[0]);  // a percentile ignores NULLs
    std::sort(keys.begin(), keys.end());
    if (s.desc & 1) std::reverse(keys.begin(), keys.end());
    if (keys.empty()) return sqlite3_result_null(c);
    double p = s.x[0].n;
    if (!continuous) {
        size_t at = p == 0 ? 0 : static_cast<size_t>(std::ceil(p * static_cast<double>(keys.size()))) - 1;
        return resultKey(c, keys[std::min(at, keys.size() - 1)]);
    }
    double rn = p * static_cast<double>(keys.size() - 1);
    size_t lo = static_cast<size_t>(std::floor(rn)), hi = static_cast<size_t>(std::ceil(rn));
    auto number = [&](const Key& k) -> std::optional<double> {
        if (k.number) return k.n;
        if (auto d = parseIsoDate(k.s)) return toDayNumber(*d);
        return std::nullopt;
    };
    auto a = number(keys[lo]), b = number(keys[hi]);
    if (!a || !b) return resultError(c, 932, "inconsistent datatypes: expected NUMBER got CHAR");
    double v = lo == hi ? *a : (static_cast<double>(hi) - rn) * *a + (rn - static_cast<double>(lo)) * *b;
    if (keys[lo].number) return resultNumber(c, v);
    resultText(c, isoDate(fromDayNumber(v)));
}

// The rank the row x would have among the group's rows.
void hypothetical(sqlite3_context* c, const State& s, int kind)
{
    double before = 0, notAfter = 0;
    std::vector<Keys> distinctBefore;
    for (const Entry& e : s.entries) {
        int cmp = compare(e.key, s.x, s.desc);
        if (cmp < 0) {
            ++before;
            if (std::find(distinctBefore.begin(), distinctBefore.end(), e.key) == distinctBefore.end()) distinctBefore.push_back(e.key);
        }
        if (cmp <= 0) ++notAfter;
    }
    double rows = static_cast<double>(s.entries.size());
    switch (kind) {
    case 2: return resultNumber(c, before + 1);
    case 3: return resultNumber(c, static_cast<double>(distinctBefore.size()) + 1);
    case 4: return resultNumber(c, (notAfter + 1) / (rows + 1));
    default: return resultNumber(c, rows == 0 ? 0 : before / rows);
    }
}

void keepValue(sqlite3_context* c, const State& s)
{
    int kind = kindOf(c);
    if (s.entries.empty()) return kind == 14 ? sqlite3_result_int(c, 0) : sqlite3_result_null(c);
    // the first (or last) keys in the order
    const Keys* best = &s.entries.front().key;
    for (const Entry& e : s.entries) {
        int cmp = compare(e.key, *best, s.desc);
        if (s.last ? cmp > 0 : cmp < 0) best = &e.key;
    }
    std::vector<Key> values;
    for (const Entry& e : s.entries)
        if (e.key == *best && !e.value.null) values.push_back(e.value);
    if (kind == 14) return sqlite3_result_int64(c, static_cast<sqlite3_int64>(values.size()));
    if (values.empty()) return sqlite3_result_null(c);
    if (kind == 10) return resultKey(c, *std::min_element(values.begin(), values.end()));
    if (kind == 11) return resultKey(c, *std::max_element(values.begin(), values.end()));
    double sum = 0;
    for (const Key& v : values) {
        if (!v.number) return resultError(c, 1722, "invalid number");
        sum += v.n;
    }
    resultNumber(c, kind == 12 ? sum : sum / static_cast<double>(values.size()));
}

void value(sqlite3_context* c)
{
    State* s = stateOf(c, false);
    State empty;
    const State& st = s ? *s : empty;
    int kind = kindOf(c);
    if (kind >= 10) return keepValue(c, st);
    if (kind <= 1) return percentile(c, st, kind == 0);
    if (!st.hasX) return resultNumber(c, kind == 4 || kind <= 3 ? 1 : 0);  // no rows: x ranks first
    hypothetical(c, st, kind);
}

void final(sqlite3_context* c)
{
    value(c);
    if (State* s = stateOf(c, false)) {
        delete s;
        *static_cast<State**>(sqlite3_aggregate_context(c, 0)) = nullptr;
    }
}

}  // namespace

void registerOrderedAggregates(sqlite3* db)
{
    static const struct {
        const char* name;
        int args;
        int kind;
    } functions[] = {{"SBX_WG_PERCENTILE_CONT", -1, 0}, {"SBX_WG_PERCENTILE_DISC", -1, 1}, {"SBX_WG_RANK", -1, 2},
                     {"SBX_WG_DENSE_RANK", -1, 3},      {"SBX_WG_CUME_DIST", -1, 4},       {"SBX_WG_PERCENT_RANK", -1, 5},
                     {"SBX_KEEP_MIN", -1, 10},          {"SBX_KEEP_MAX", -1, 11},          {"SBX_KEEP_SUM", -1, 12},
                     {"SBX_KEEP_AVG", -1, 13},          {"SBX_KEEP_COUNT", -1, 14}};
    for (const auto& f : functions)
        sqlite3_create_window_function(db, f.name, f.args, SQLITE_UTF8 | SQLITE_INNOCUOUS, const_cast<int*>(&f.kind), step, final,
                                       value, inverse, nullptr);
}

}  // namespace tvx::oracle::sandbox
