// The SQLite functions behind objects in SQL: attributes and methods of an instance the
// translator found (alias.column.attribute), constructors and static methods of stored types.
#include <sqlite3.h>

#include "oracle/drivers/sandbox/plsql.h"
#include "oracle/drivers/sandbox/plsql/runtime.h"
#include "oracle/drivers/sandbox/plsql/sqlite_values.h"

namespace tvx::oracle::sandbox {

namespace {

using plsql::PlValue;

struct TypeCall {
    SandboxConnection* connection;
    std::string type;    // OWNER.NAME
    std::string method;  // empty: the constructor
};

std::vector<PlValue> argsFrom(int from, int argc, sqlite3_value** argv)
{
    std::vector<PlValue> args;
    for (int k = from; k < argc; ++k) args.push_back(plsql::fromSqlite(argv[k]));
    return args;
}

// The instance in the first argument; NULL (an object SQL holds as NULL) gives NULL.
bool instance(sqlite3_context* ctx, sqlite3_value** argv, PlValue& self)
{
    self = plsql::fromSqlite(argv[0]);
    if (self.isNull()) {
        sqlite3_result_null(ctx);
        return false;
    }
    if (!self.rec() || self.rec()->objectType.empty()) {
        sqlite3_result_error(ctx, "ORA-22806: not an object or REF", -1);
        return false;
    }
    return true;
}

PlValue* attribute(plsql::Engine& e, PlValue& self, const std::string& name)
{
    PlValue* v = self.rec()->field(name);
    if (!v) e.raise(904, "\"" + name + "\": invalid identifier");
    return v;
}

void attr(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    PlValue self;
    if (!instance(ctx, argv, self)) return;
    std::string name = plsql::argText(argv[1]);
    runFromSql(*static_cast<SandboxConnection*>(sqlite3_user_data(ctx)), ctx,
               [&](plsql::Engine& e) { return *attribute(e, self, name); });
}

void method(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    PlValue self;
    if (!instance(ctx, argv, self)) return;
    std::string name = plsql::argText(argv[1]);
    runFromSql(*static_cast<SandboxConnection*>(sqlite3_user_data(ctx)), ctx,
               [&](plsql::Engine& e) { return plsql::sqlMethod(e, self, name, argsFrom(2, argc, argv)); });
}

// The instance with one attribute changed: UPDATE t a SET a.col.attr = value.
void setAttr(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    PlValue self;
    if (!instance(ctx, argv, self)) return;
    std::string name = plsql::argText(argv[1]);
    runFromSql(*static_cast<SandboxConnection*>(sqlite3_user_data(ctx)), ctx, [&](plsql::Engine& e) {
        PlValue copy = self.deepCopy();
        *attribute(e, copy, name) = plsql::fromSqlite(argv[2]);
        return copy;
    });
}

// Conditions are 1, 0 or NULL in SQLite.
PlValue sqlTruth(PlValue v) { return v.kind() == PlValue::Kind::Boolean ? PlValue::integer(v.asBool()) : v; }

void multiset(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    std::string op = plsql::argText(argv[0]);
    runFromSql(*static_cast<SandboxConnection*>(sqlite3_user_data(ctx)), ctx, [&](plsql::Engine& e) {
        return sqlTruth(plsql::collectionOperator(e, op, plsql::fromSqlite(argv[1]), plsql::fromSqlite(argv[2])));
    });
}

void collectionIs(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    std::string op = plsql::argText(argv[0]);
    runFromSql(*static_cast<SandboxConnection*>(sqlite3_user_data(ctx)), ctx,
               [&](plsql::Engine& e) { return sqlTruth(plsql::collectionCondition(e, op, plsql::fromSqlite(argv[1]))); });
}

void collectionFunction(sqlite3_context* ctx, const char* name, sqlite3_value* arg)
{
    runFromSql(*static_cast<SandboxConnection*>(sqlite3_user_data(ctx)), ctx, [&](plsql::Engine& e) {
        PlValue r;
        if (!plsql::collectionFunction(e, name, plsql::fromSqlite(arg), r)) e.raise(932, "inconsistent datatypes: expected UDT got CHAR");
        return r;
    });
}

void cardinality(sqlite3_context* ctx, int, sqlite3_value** argv) { collectionFunction(ctx, "CARDINALITY", argv[0]); }
void distinctSet(sqlite3_context* ctx, int, sqlite3_value** argv) { collectionFunction(ctx, "SET", argv[0]); }

void typeCall(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto* t = static_cast<TypeCall*>(sqlite3_user_data(ctx));
    runFromSql(*t->connection, ctx, [&](plsql::Engine& e) {
        if (!t->method.empty()) return plsql::sqlStatic(e, t->type, t->method, argsFrom(0, argc, argv));
        return plsql::sqlConstruct(e, e.storedType(t->type), argsFrom(0, argc, argv));
    });
}

}  // namespace

bool registerObjectFunction(SandboxConnection& c, const std::string& name)
{
    static const struct {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    } functions[] = {{"SBX_ATTR", 2, attr}, {"SBX_METHOD", -1, method}, {"SBX_SET_ATTR", 3, setAttr},
                     {"SBX_MULTISET", 3, multiset}, {"SBX_COLLECTION_IS", 2, collectionIs}, {"CARDINALITY", 1, cardinality},
                     {"SBX_SET", 1, distinctSet}};
    for (const auto& f : functions)
        if (name == f.name) return sqlite3_create_function_v2(c.db(), f.name, f.args, SQLITE_UTF8, &c, f.fn, nullptr, nullptr, nullptr) == SQLITE_OK;
    return false;
}

bool registerTypeFunction(SandboxConnection& c, const std::string& dotted)
{
    plsql::Engine& e = c.plsqlEngine();
    size_t dot = dotted.rfind('.');
    std::string method;
    plsql::TypePtr t = e.storedType(dotted);
    if (!t && dot != std::string::npos) {
        t = e.storedType(dotted.substr(0, dot));
        method = dotted.substr(dot + 1);
        if (t && t->objectName.empty()) return false;
    }
    if (t) t = e.resolveType(t);
    if (!t || (t->objectName.empty() && t->storedName.empty())) return false;
    auto* call = new TypeCall{&c, t->objectName.empty() ? t->storedName : t->objectName, method};
    return sqlite3_create_function_v2(c.db(), dotted.c_str(), -1, SQLITE_UTF8, call, typeCall, nullptr, nullptr,
                                      [](void* p) { delete static_cast<TypeCall*>(p); }) == SQLITE_OK;
}

}  // namespace tvx::oracle::sandbox
