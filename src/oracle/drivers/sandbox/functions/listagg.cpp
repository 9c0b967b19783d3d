#include "oracle/drivers/sandbox/functions/listagg.h"

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "oracle/drivers/sandbox/functions/sort_keys.h"
#include "oracle/drivers/sandbox/functions/sql_function_values.h"

namespace tvx::oracle::sandbox {
namespace {

// The most bytes of a VARCHAR2 result (MAX_STRING_SIZE = STANDARD).
constexpr size_t kMaxResult = 4000;

struct Items {
    std::string separator;
    std::optional<std::string> indicator;  // none: ON OVERFLOW ERROR
    bool withCount = true;
    long long order = 0;
    std::vector<std::pair<Keys, std::string>> values;
};

constexpr int kFirstKey = 5;

Items** slot(sqlite3_context* c, bool create)
{
    return static_cast<Items**>(sqlite3_aggregate_context(c, create ? static_cast<int>(sizeof(Items*)) : 0));
}

void step(sqlite3_context* c, int argc, sqlite3_value** a)
{
    if (argc < kFirstKey) return resultError(c, 909, "invalid number of arguments");
    Items** s = slot(c, true);
    if (!s) return sqlite3_result_error_nomem(c);
    if (!*s) {
        *s = new Items;
        if (!isNull(a[1])) (*s)->separator = std::string(textOf(a[1]));
        if (sqlite3_value_type(a[2]) != SQLITE_NULL) (*s)->indicator = std::string(textOf(a[2]));
        (*s)->withCount = sqlite3_value_int(a[3]) != 0;
        (*s)->order = sqlite3_value_int64(a[4]);
    }
    if (isNull(a[0])) return;  // Oracle leaves NULL values out
    Keys keys;
    for (int i = kFirstKey; i < argc; ++i) keys.push_back(keyOf(a[i]));
    (*s)->values.emplace_back(std::move(keys), std::string(textOf(a[0])));
}

// The values joined, cut where the limit needs it; nullopt for an overflow that is an error.
std::optional<std::string> joined(const Items& items)
{
    std::string out;
    for (size_t i = 0; i < items.values.size(); ++i) {
        std::string next = (i ? items.separator : std::string()) + items.values[i].second;
        if (out.size() + next.size() <= kMaxResult) {
            out += next;
            continue;
        }
        if (!items.indicator) return std::nullopt;
        // drop values until the tail fits after them
        for (size_t kept = i;; --kept) {
            std::string tail = items.separator + *items.indicator;
            if (items.withCount) tail += "(" + std::to_string(items.values.size() - kept) + ")";
            if (out.size() + tail.size() <= kMaxResult || kept == 0) return out + tail;
            size_t cut = out.size() - items.values[kept - 1].second.size();
            if (kept > 1) cut -= items.separator.size();
            out.resize(cut);
        }
    }
    return out;
}

void final(sqlite3_context* c)
{
    Items** s = slot(c, false);
    if (!s || !*s) return sqlite3_result_null(c);
    Items* items = *s;
    *s = nullptr;
    long long order = items->order;
    std::stable_sort(items->values.begin(), items->values.end(),
                     [order](const auto& x, const auto& y) { return compare(x.first, y.first, order) < 0; });
    std::optional<std::string> out = joined(*items);
    delete items;
    if (!out) return resultError(c, 1489, "result of string concatenation is too long");
    resultText(c, *out);
}

}  // namespace

void registerListagg(sqlite3* db)
{
    sqlite3_create_function(db, "SBX_LISTAGG", -1, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr, nullptr, step, final);
}

}  // namespace tvx::oracle::sandbox
