// CURSOR(subquery) given to a function in SQL: SBX_CURSOR wraps the query's Oracle text in a
// BLOB no other value has; the function's call opens it as the ref cursor its parameter expects.
#include <sqlite3.h>

#include <memory>
#include <string_view>

#include "oracle/drivers/sandbox/plsql.h"
#include "oracle/drivers/sandbox/plsql/runtime.h"
#include "oracle/drivers/sandbox/plsql/sqlite_values.h"

namespace tvx::oracle::sandbox {
namespace {

constexpr std::string_view kCursorMagic("\0SBX-CURSOR\0", 12);

void fnCursor(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    std::string blob(kCursorMagic);
    blob += plsql::argText(argv[0]);
    sqlite3_result_blob64(ctx, blob.data(), blob.size(), SQLITE_TRANSIENT);
}

}  // namespace

void registerCursorExpressions(sqlite3* db)
{
    sqlite3_create_function_v2(db, "SBX_CURSOR", 1, SQLITE_UTF8, nullptr, fnCursor, nullptr, nullptr, nullptr);
}

namespace plsql {

PlValue argumentFromSqlite(Engine& e, sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_BLOB) {
        std::string_view b(static_cast<const char*>(sqlite3_value_blob(v)), static_cast<size_t>(sqlite3_value_bytes(v)));
        if (b.substr(0, kCursorMagic.size()) == kCursorMagic) {
            auto cursor = std::make_shared<CursorState>();
            std::vector<BindVariable> none;
            e.openCursor(*cursor, std::string(b.substr(kCursorMagic.size())), none);
            return PlValue::cursor(cursor);
        }
    }
    return fromSqlite(v);
}

}  // namespace plsql
}  // namespace tvx::oracle::sandbox
