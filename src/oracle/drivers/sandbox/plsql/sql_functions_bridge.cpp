// Stored PL/SQL functions called from SQL: registered with SQLite under their name, run by the
// session's engine with the row's values.
#include <sqlite3.h>

#include "oracle/drivers/sandbox/plsql.h"
#include "oracle/drivers/sandbox/plsql/runtime.h"
#include "oracle/drivers/sandbox/plsql/sqlite_values.h"

namespace tvx::oracle::sandbox {

namespace {

struct StoredFunction {
    SandboxConnection* connection;
    std::string name;  // as SQL names it: F, PKG.F, OWNER.F, OWNER.PKG.F
};

// The statement calling is a query when no statement under way writes.
bool calledFromQuery(sqlite3* db)
{
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
        if (sqlite3_stmt_busy(s) && !sqlite3_stmt_readonly(s)) return false;
    return true;
}

void callStored(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto* f = static_cast<StoredFunction*>(sqlite3_user_data(ctx));
    runFromSql(*f->connection, ctx, [&](plsql::Engine& engine) {
        std::vector<plsql::PlValue> args;
        for (int k = 0; k < argc; ++k) args.push_back(plsql::argumentFromSqlite(engine, argv[k]));
        return engine.callFromSql(f->name, std::move(args));
    });
}

}  // namespace

void runFromSql(SandboxConnection& c, sqlite3_context* ctx, const std::function<plsql::PlValue(plsql::Engine&)>& call)
{
    try {
        plsql::Engine& engine = c.plsqlEngine();
        struct Inside {
            int& d;
            std::vector<int>* queryCalls;
            ~Inside()
            {
                --d;
                if (queryCalls) queryCalls->pop_back();
            }
        } inside{++engine.sqlCallbackDepth_, calledFromQuery(c.db()) ? &c.queryCalls : nullptr};
        if (inside.queryCalls) inside.queryCalls->push_back(engine.autonomousDepth_);
        plsql::PlValue r = call(engine);
        if (!plsql::resultToSqlite(ctx, r, &engine)) sqlite3_result_error(ctx, "ORA-06550: PLS-00382: expression is of wrong type", -1);
    } catch (...) {
        plsql::resultError(ctx);
    }
}

bool insideQueryCall(SandboxConnection& c)
{
    return !c.queryCalls.empty() && c.queryCalls.back() == c.plsqlEngine().autonomousDepth_;
}

bool registerStoredFunction(SandboxConnection& c, const std::string& message)
{
    const std::string prefix = "no such function: ";
    if (message.rfind(prefix, 0) != 0) return false;
    std::string name = message.substr(prefix.size());
    // the translator gives dotted names in Oracle's case already
    if (name.find('.') == std::string::npos) name = upperAscii(name);
    if (name.rfind("DBMS_LOB.", 0) == 0) return registerLobFunction(c, name);
    if (registerSuppliedFunction(c, name)) return true;
    if (registerObjectFunction(c, name) || registerCollectFunction(c, name)) return true;
    std::optional<plsql::SqlCallable> callable;
    try {
        callable = c.plsqlEngine().sqlFunction(name);
    } catch (const plsql::PlError&) {
        // a unit that does not compile is called from SQL as Oracle calls an invalid one
        std::string unit = name.substr(0, name.rfind('.') == std::string::npos ? name.size() : name.rfind('.'));
        throw OracleError::ora(6575, "Package or function " + unit + " is in an invalid state");
    }
    if (!callable) return registerTypeFunction(c, name);
    auto* f = new StoredFunction{&c, name};
    int rc = sqlite3_create_function_v2(c.db(), name.c_str(), -1, SQLITE_UTF8, f, callStored, nullptr, nullptr,
                                        [](void* p) { delete static_cast<StoredFunction*>(p); });
    return rc == SQLITE_OK;
}

}  // namespace tvx::oracle::sandbox
