// The supplied packages' functions called from SQL (SELECT DBMS_RANDOM.VALUE FROM dual,
// DBMS_CRYPTO.HASH(col, 3)): registered with SQLite on first use, run by the session's engine.
#include <sqlite3.h>

#include <set>

#include "oracle/drivers/sandbox/plsql.h"
#include "oracle/drivers/sandbox/plsql/sqlite_values.h"
#include "oracle/drivers/sandbox/plsql/supplied_args.h"

namespace tvx::oracle::sandbox {
namespace {

struct SuppliedFunction {
    SandboxConnection* connection;
    std::string package, name;
};

void callSupplied(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto* f = static_cast<SuppliedFunction*>(sqlite3_user_data(ctx));
    try {
        plsql::NamePart call;
        call.name = f->name;
        call.call = argc > 0;
        for (int k = 0; k < argc; ++k) {
            plsql::Arg a;
            a.value = std::make_unique<plsql::Expr>();
            a.value->literal = plsql::fromSqlite(argv[k]);
            call.args.push_back(std::move(a));
        }
        plsql::PlValue r;
        if (!f->connection->plsqlEngine().supplied(f->package, f->name, call, r))
            throw OracleError::ora(904, "\"" + f->package + "\".\"" + f->name + "\": invalid identifier");
        if (!plsql::resultToSqlite(ctx, r)) sqlite3_result_error(ctx, "ORA-00902: invalid datatype", -1);
    } catch (...) {
        plsql::resultError(ctx);
    }
}

}  // namespace

bool registerSuppliedFunction(SandboxConnection& c, const std::string& dotted)
{
    static const std::set<std::string> packages = {"DBMS_RANDOM", "DBMS_CRYPTO", "DBMS_ASSERT", "UTL_RAW",
                                                    "UTL_ENCODE",  "UTL_I18N",    "DBMS_UTILITY"};
    size_t dot = dotted.find('.');
    if (dot == std::string::npos || !packages.count(dotted.substr(0, dot))) return false;
    auto* f = new SuppliedFunction{&c, dotted.substr(0, dot), dotted.substr(dot + 1)};
    // several results in one statement (DBMS_RANDOM.VALUE per row) must not be folded into one
    return sqlite3_create_function_v2(c.db(), dotted.c_str(), -1, SQLITE_UTF8, f, callSupplied, nullptr, nullptr,
                                      [](void* p) { delete static_cast<SuppliedFunction*>(p); }) == SQLITE_OK;
}

}  // namespace tvx::oracle::sandbox
