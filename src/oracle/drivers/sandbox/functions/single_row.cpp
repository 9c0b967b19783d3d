#include "oracle/drivers/sandbox/functions/single_row.h"

#include <sqlite3.h>

#include "oracle/drivers/sandbox/functions/sql_function_values.h"

namespace tvx::oracle::sandbox {
namespace {

struct Single {
    sqlite3_value* value;
    bool seen;
};

void step(sqlite3_context* c, int, sqlite3_value** a)
{
    auto* s = static_cast<Single*>(sqlite3_aggregate_context(c, sizeof(Single)));
    if (!s) return sqlite3_result_error_nomem(c);
    if (s->seen) return resultError(c, 1427, "single-row subquery returns more than one row");
    s->seen = true;
    s->value = sqlite3_value_dup(a[0]);
}

void final(sqlite3_context* c)
{
    auto* s = static_cast<Single*>(sqlite3_aggregate_context(c, 0));
    if (!s || !s->value) return sqlite3_result_null(c);
    sqlite3_result_value(c, s->value);
    sqlite3_value_free(s->value);
    s->value = nullptr;
}

}  // namespace

void registerSingleRow(sqlite3* db)
{
    sqlite3_create_function(db, "SBX_SINGLE", 1, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr, nullptr, step, final);
}

}  // namespace tvx::oracle::sandbox
