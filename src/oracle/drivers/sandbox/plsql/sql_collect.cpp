// SBX_COLLECT(distinct, key order, value, keys...): Oracle's COLLECT aggregate. The values wait
// with their ORDER BY keys until the group ends, then become one nested table of a system type
// that a PL/SQL collection variable takes as its own; SBX_CAST_COLLECT('type', table) makes it
// the type CAST names.
#include <sqlite3.h>

#include <algorithm>

#include "oracle/drivers/sandbox/functions/sort_keys.h"
#include "oracle/drivers/sandbox/plsql.h"
#include "oracle/drivers/sandbox/plsql/runtime.h"
#include "oracle/drivers/sandbox/plsql/sqlite_values.h"

namespace tvx::oracle::sandbox {
namespace {

using plsql::PlValue;

constexpr int kFirstKey = 3;

struct Group {
    bool distinct = false;
    long long order = 0;
    std::vector<std::pair<Keys, PlValue>> values;
};

Group** slot(sqlite3_context* c, bool create)
{
    return static_cast<Group**>(sqlite3_aggregate_context(c, create ? static_cast<int>(sizeof(Group*)) : 0));
}

void step(sqlite3_context* c, int argc, sqlite3_value** a)
{
    if (argc < kFirstKey) return sqlite3_result_error(c, "ORA-00909: invalid number of arguments", -1);
    Group** s = slot(c, true);
    if (!s) return sqlite3_result_error_nomem(c);
    if (!*s) {
        *s = new Group;
        (*s)->distinct = sqlite3_value_int(a[0]) != 0;
        (*s)->order = sqlite3_value_int64(a[1]);
    }
    if (sqlite3_value_type(a[2]) == SQLITE_NULL) return;  // as every aggregate, COLLECT leaves NULLs out
    Keys keys;
    for (int i = kFirstKey; i < argc; ++i) keys.push_back(keyOf(a[i]));
    (*s)->values.emplace_back(std::move(keys), plsql::fromSqlite(a[2]));
}

PlValue nestedTable(plsql::Engine& e, Group& g)
{
    auto c = std::make_shared<plsql::Collection>();
    c->dense = true;
    c->typeName = plsql::kCollectType;
    int64_t k = 1;
    for (auto& v : g.values) c->items()[k++] = std::move(v.second);
    PlValue r = PlValue::collection(c);
    if (g.distinct) plsql::collectionFunction(e, "SET", PlValue(r), r);
    return r;
}

// CAST(COLLECT(...) AS type): the elements in a new instance of `type`.
void castCollect(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    std::string type = plsql::argText(argv[0]);
    runFromSql(*static_cast<SandboxConnection*>(sqlite3_user_data(ctx)), ctx, [&](plsql::Engine& e) {
        plsql::TypePtr t = e.resolveType(e.storedType(type));
        if (!t || t->base != plsql::TypeSpec::Base::Table || !t->dense)
            e.raise(22907, "invalid CAST to a type that is not a nested table or VARRAY");
        PlValue from = plsql::fromSqlite(argv[1]);
        std::vector<PlValue> values;
        if (const plsql::Collection* c = from.coll()) c->forEach([&](const plsql::CollectionKey&, const PlValue& v) { values.push_back(v); });
        return plsql::sqlConstruct(e, t, std::move(values));
    });
}

void final(sqlite3_context* c)
{
    Group** s = slot(c, false);
    Group empty;
    Group* g = s && *s ? *s : &empty;
    if (s) *s = nullptr;
    std::unique_ptr<Group> owned(g == &empty ? nullptr : g);
    long long order = g->order;
    std::stable_sort(g->values.begin(), g->values.end(), [order](const auto& x, const auto& y) { return compare(x.first, y.first, order) < 0; });
    runFromSql(*static_cast<SandboxConnection*>(sqlite3_user_data(c)), c, [&](plsql::Engine& e) { return nestedTable(e, *g); });
}

}  // namespace

bool registerCollectFunction(SandboxConnection& c, const std::string& name)
{
    if (name == "SBX_COLLECT")
        return sqlite3_create_function_v2(c.db(), "SBX_COLLECT", -1, SQLITE_UTF8, &c, nullptr, step, final, nullptr) == SQLITE_OK;
    if (name == "SBX_CAST_COLLECT")
        return sqlite3_create_function_v2(c.db(), "SBX_CAST_COLLECT", 2, SQLITE_UTF8, &c, castCollect, nullptr, nullptr, nullptr) == SQLITE_OK;
    return false;
}

}  // namespace tvx::oracle::sandbox
