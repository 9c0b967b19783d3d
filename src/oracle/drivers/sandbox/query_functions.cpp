#include "oracle/drivers/sandbox/query_functions.h"

#include <sqlite3.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

#include "oracle/drivers/sandbox/session_context.h"
#include "oracle/drivers/sandbox/sql_functions.h"

namespace tvx::oracle::sandbox {
namespace {

std::string_view textOf(sqlite3_value* v)
{
    const unsigned char* t = sqlite3_value_text(v);
    return t ? std::string_view(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_value_bytes(v)))
             : std::string_view();
}

void raiseError(sqlite3_context* c, int code, std::string_view text)
{
    char head[16];
    std::snprintf(head, sizeof head, "ORA-%05d: ", code);
    std::string m = head + std::string(text);
    sqlite3_result_error(c, m.c_str(), static_cast<int>(m.size()));
}

// SBX_RAISE(code, text): fails the statement with ORA-code.
void fnRaise(sqlite3_context* c, int, sqlite3_value** a) { raiseError(c, sqlite3_value_int(a[0]), textOf(a[1])); }

}  // namespace

void registerQueryFunctions(sqlite3* db, SessionContext* ctx)
{
    static const SqlFunctionDef defs[] = {
        {"SBX_RAISE", 2, fnRaise, false},
    };
    registerFunctionTable(db, ctx, defs, std::size(defs));
}

}  // namespace tvx::oracle::sandbox
