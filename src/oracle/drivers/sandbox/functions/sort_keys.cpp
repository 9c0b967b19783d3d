#include "oracle/drivers/sandbox/functions/sort_keys.h"

#include <sqlite3.h>

#include "oracle/drivers/sandbox/functions/sql_function_values.h"

namespace tvx::oracle::sandbox {

Key keyOf(sqlite3_value* v)
{
    int t = sqlite3_value_type(v);
    if (t == SQLITE_NULL) return Key{true, false, 0, {}};
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) return Key{false, true, sqlite3_value_double(v), {}};
    return Key{false, false, 0, std::string(textOf(v))};
}

int compare(const Keys& a, const Keys& b, long long order)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        int c = a[i] < b[i] ? -1 : b[i] < a[i] ? 1 : 0;
        if (order >> i & 1) c = -c;
        if (a[i].null != b[i].null && (order >> (kNullsFlipped + i) & 1)) c = -c;
        if (c) return c;
    }
    return 0;
}

}  // namespace tvx::oracle::sandbox
