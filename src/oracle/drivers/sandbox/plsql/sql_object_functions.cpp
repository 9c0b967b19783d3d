// The SQLite functions behind objects in SQL: attributes and methods of an instance the
// translator found (alias.column.attribute), constructors and static methods of stored types.
#include <sqlite3.h>

#include <cstring>

#include "oracle/drivers/sandbox/plsql.h"
#include "oracle/drivers/sandbox/plsql/composite_values.h"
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

// SBX_TREAT(x, 'TYPE'): x when it is an instance of TYPE or of a subtype, else NULL.
void treat(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    PlValue self;
    if (!instance(ctx, argv, self)) return;
    std::string type = plsql::argText(argv[1]);
    runFromSql(*static_cast<SandboxConnection*>(sqlite3_user_data(ctx)), ctx,
               [&](plsql::Engine& e) { return plsql::instanceOfType(e, self, type, false) ? self : PlValue(); });
}

// SBX_IS_OF(x, negated, 'TYPE' | 'ONLY TYPE', ...): 1 or 0; NULL for a NULL x.
void isOf(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    PlValue self;
    if (!instance(ctx, argv, self)) return;
    bool negated = sqlite3_value_int(argv[1]) != 0;
    runFromSql(*static_cast<SandboxConnection*>(sqlite3_user_data(ctx)), ctx, [&](plsql::Engine& e) {
        bool any = false;
        for (int k = 2; k < argc && !any; ++k) {
            std::string type = plsql::argText(argv[k]);
            bool only = type.rfind("ONLY ", 0) == 0;
            any = plsql::instanceOfType(e, self, only ? type.substr(5) : type, only);
        }
        return PlValue::integer(any != negated);
    });
}

// An instance of a type with an ORDER method as SBX_OBJ_KEY gives it: text the SBX_OBJECT
// collation knows, the instance's BLOB in hex.
constexpr std::string_view kOrdered = "\x01OBJ:";

std::string hexOf(std::string_view bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string bytesOf(std::string_view hex)
{
    auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    std::string out;
    for (size_t k = 0; k + 1 < hex.size(); k += 2) out += static_cast<char>(nibble(hex[k]) << 4 | nibble(hex[k + 1]));
    return out;
}

// SBX_OBJ_KEY(x, ordering): what SQL sorts and compares x by. A value that is no object stays
// as it is; an instance gives its MAP value, or itself for its ORDER method to compare; without
// either it may only be compared for equality, attribute by attribute.
void objectKey(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    PlValue self = plsql::fromSqlite(argv[0]);
    if (!self.rec() || self.rec()->objectType.empty()) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    bool ordering = sqlite3_value_int(argv[1]) != 0;
    std::string_view blob(static_cast<const char*>(sqlite3_value_blob(argv[0])), static_cast<size_t>(sqlite3_value_bytes(argv[0])));
    runFromSql(*static_cast<SandboxConnection*>(sqlite3_user_data(ctx)), ctx, [&](plsql::Engine& e) {
        plsql::InheritedMethod m = plsql::comparisonMethod(e, self.rec()->objectType);
        if (!m.sub) {
            if (ordering) e.raise(22950, "cannot ORDER objects without MAP or ORDER method");
            return self;
        }
        if (m.sub->method == plsql::Subprogram::Method::Map)
            return e.invokeValues(plsql::SubRef{m.sub, nullptr, m.body, nullptr}, {self}, true, nullptr);
        return PlValue::text(std::string(kOrdered) + hexOf(blob));
    });
}

int bytewise(std::string_view a, std::string_view b)
{
    int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return c ? c : (a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0);
}

// Two instances SBX_OBJ_KEY gave for their ORDER method, compared by it; other text by its bytes.
// A collation cannot fail: an ORDER method that does leaves the two in their bytes' order.
int compareKeys(void* connection, int na, const void* a, int nb, const void* b)
{
    std::string_view x(static_cast<const char*>(a), static_cast<size_t>(na)), y(static_cast<const char*>(b), static_cast<size_t>(nb));
    if (x.substr(0, kOrdered.size()) != kOrdered || y.substr(0, kOrdered.size()) != kOrdered) return bytewise(x, y);
    try {
        plsql::Engine& e = static_cast<SandboxConnection*>(connection)->plsqlEngine();
        return plsql::compareObjects(e, plsql::decodeComposite(bytesOf(x.substr(kOrdered.size()))),
                                     plsql::decodeComposite(bytesOf(y.substr(kOrdered.size()))));
    } catch (...) {
        return bytewise(x, y);
    }
}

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
                     {"SBX_SET", 1, distinctSet}, {"SBX_OBJ_KEY", 2, objectKey},
                     {"SBX_TREAT", 2, treat}, {"SBX_IS_OF", -1, isOf}};
    for (const auto& f : functions)
        if (name == f.name) return sqlite3_create_function_v2(c.db(), f.name, f.args, SQLITE_UTF8, &c, f.fn, nullptr, nullptr, nullptr) == SQLITE_OK;
    return false;
}

bool isObjectType(SandboxConnection& c, const std::string& name)
{
    try {
        plsql::TypePtr t = c.plsqlEngine().storedType(name);
        return t && !t->objectName.empty();
    } catch (...) {
        return false;  // a type that does not compile holds nothing to compare
    }
}

std::vector<std::string> objectAttributeNames(SandboxConnection& c, const std::string& name)
{
    std::vector<std::string> names;
    try {
        plsql::TypePtr t = c.plsqlEngine().storedType(name);
        if (t && !t->objectName.empty())
            for (const auto& field : t->fields) names.push_back(field.first);
    } catch (...) {
        names.clear();  // a type that does not compile describes no instance
    }
    return names;
}

bool registerObjectCollation(SandboxConnection& c)
{
    return sqlite3_create_collation_v2(c.db(), "SBX_OBJECT", SQLITE_UTF8, &c, compareKeys, nullptr) == SQLITE_OK;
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
