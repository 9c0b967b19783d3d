#include "oracle/drivers/sandbox/functions/listagg.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tvx::oracle::sandbox {
namespace {

struct Key {
    int type = SQLITE_NULL;
    double number = 0;
    std::string text;
};

// SQLite's order of values, with NULL last as Oracle sorts ascending.
bool before(const Key& a, const Key& b)
{
    if (a.type == SQLITE_NULL || b.type == SQLITE_NULL) return a.type != SQLITE_NULL && b.type == SQLITE_NULL;
    bool an = a.type == SQLITE_INTEGER || a.type == SQLITE_FLOAT, bn = b.type == SQLITE_INTEGER || b.type == SQLITE_FLOAT;
    if (an != bn) return an;
    return an ? a.number < b.number : a.text < b.text;
}

struct Items {
    std::string separator;
    bool descending = false;
    std::vector<std::pair<Key, std::string>> values;
};

Items** slot(sqlite3_context* c, bool create)
{
    return static_cast<Items**>(sqlite3_aggregate_context(c, create ? static_cast<int>(sizeof(Items*)) : 0));
}

void step(sqlite3_context* c, int argc, sqlite3_value** a)
{
    Items** s = slot(c, true);
    if (!s) return sqlite3_result_error_nomem(c);
    if (!*s) {
        *s = new Items;
        if (argc > 1 && sqlite3_value_type(a[1]) != SQLITE_NULL)
            (*s)->separator = reinterpret_cast<const char*>(sqlite3_value_text(a[1]));
        (*s)->descending = argc > 3 && sqlite3_value_int(a[3]) != 0;
    }
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return;  // Oracle leaves NULL values out
    Key k;
    if (argc > 2) {
        k.type = sqlite3_value_numeric_type(a[2]);
        if (k.type == SQLITE_INTEGER || k.type == SQLITE_FLOAT) k.number = sqlite3_value_double(a[2]);
        else if (k.type != SQLITE_NULL) k.text = reinterpret_cast<const char*>(sqlite3_value_text(a[2]));
    }
    (*s)->values.emplace_back(std::move(k), reinterpret_cast<const char*>(sqlite3_value_text(a[0])));
}

void final(sqlite3_context* c)
{
    Items** s = slot(c, false);
    if (!s || !*s) return sqlite3_result_null(c);
    Items* items = *s;
    bool desc = items->descending;
    std::stable_sort(items->values.begin(), items->values.end(),
                     [desc](const auto& x, const auto& y) { return desc ? before(y.first, x.first) : before(x.first, y.first); });
    std::string out;
    for (size_t i = 0; i < items->values.size(); ++i) {
        if (i) out += items->separator;
        out += items->values[i].second;
    }
    delete items;
    *s = nullptr;
    if (out.empty()) return sqlite3_result_null(c);
    sqlite3_result_text64(c, out.data(), out.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace

void registerListagg(sqlite3* db)
{
    for (int n : {2, 4}) sqlite3_create_function(db, "SBX_LISTAGG", n, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr, nullptr, step, final);
}

}  // namespace tvx::oracle::sandbox
