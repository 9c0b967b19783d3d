// TABLE(f(args)) in SQL: the rows of a stored function that returns a collection (a pipelined
// function among them). The translator turns it into SQLite's table-valued function
// sbx_pipe_N('F', args...), one per list of column names: the elements' attributes.
#include <sqlite3.h>

#include <cstring>

#include "oracle/drivers/sandbox/plsql.h"
#include "oracle/drivers/sandbox/plsql/runtime.h"
#include "oracle/drivers/sandbox/plsql/sqlite_module.h"
#include "oracle/drivers/sandbox/plsql/sqlite_values.h"
#include "oracle/drivers/sandbox/sql/sql_translator.h"

namespace tvx::oracle::sandbox {

namespace {

using plsql::PlValue;

constexpr int kArgs = 32;  // hidden columns after the named ones: the function, its arguments

struct PipeModule {
    SandboxConnection* connection;
    std::vector<std::string> columns;
};

struct PipeTable {
    sqlite3_vtab base;
    SandboxConnection* connection;
    int columns;
};

struct PipeCursor {
    sqlite3_vtab_cursor base;
    std::vector<std::vector<PlValue>> rows;
    size_t at = 0;
};

int connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**)
{
    auto* m = static_cast<PipeModule*>(aux);
    std::string schema = "CREATE TABLE x(";
    for (const std::string& c : m->columns) {
        schema += "\"";
        for (char ch : c) schema += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        schema += "\", ";
    }
    schema += "sbx$fn HIDDEN";
    for (int k = 0; k < kArgs; ++k) schema += ", sbx$a" + std::to_string(k) + " HIDDEN";
    schema += ")";
    int rc = sqlite3_declare_vtab(db, schema.c_str());
    if (rc != SQLITE_OK) return rc;
    auto* t = new PipeTable{};
    t->connection = m->connection;
    t->columns = static_cast<int>(m->columns.size());
    *out = &t->base;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab* v)
{
    delete reinterpret_cast<PipeTable*>(v);
    return SQLITE_OK;
}

// The function's name and arguments come as equality constraints on the hidden columns.
int bestIndex(sqlite3_vtab* v, sqlite3_index_info* info)
{
    int columns = reinterpret_cast<PipeTable*>(v)->columns;
    bool haveName = false;
    for (int k = 0; k < info->nConstraint; ++k) {
        const auto& c = info->aConstraint[k];
        if (c.iColumn < columns || c.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
        if (!c.usable) return SQLITE_CONSTRAINT;
        int slot = c.iColumn - columns;  // 0: the function, 1..: its arguments
        info->aConstraintUsage[k].argvIndex = slot + 1;
        info->aConstraintUsage[k].omit = 1;
        haveName |= slot == 0;
    }
    if (!haveName) return SQLITE_CONSTRAINT;
    info->estimatedCost = 1000;
    return SQLITE_OK;
}

int open(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    auto* c = new PipeCursor{};
    *out = &c->base;
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor* cur)
{
    delete reinterpret_cast<PipeCursor*>(cur);
    return SQLITE_OK;
}

int filter(sqlite3_vtab_cursor* cur, int, const char*, int argc, sqlite3_value** argv)
{
    auto* c = reinterpret_cast<PipeCursor*>(cur);
    auto* table = reinterpret_cast<PipeTable*>(cur->pVtab);
    c->rows.clear();
    c->at = 0;
    std::string error;
    try {
        const unsigned char* fn = sqlite3_value_text(argv[0]);
        plsql::Engine& engine = table->connection->plsqlEngine();
        std::vector<PlValue> args;
        for (int k = 1; k < argc; ++k) args.push_back(plsql::argumentFromSqlite(engine, argv[k]));
        struct Inside {
            int& d;
            ~Inside() { --d; }
        } inside{++engine.sqlCallbackDepth_};
        c->rows = engine.tableRows(fn ? reinterpret_cast<const char*>(fn) : "", std::move(args));
        return SQLITE_OK;
    } catch (const plsql::PlError& e) {
        error = e.message + e.stack;
    } catch (const OracleError& e) {
        error = e.message();
        if (e.code() == kOraCancelled) return SQLITE_INTERRUPT;
    }
    sqlite3_free(cur->pVtab->zErrMsg);
    cur->pVtab->zErrMsg = sqlite3_mprintf("%s", error.c_str());
    return SQLITE_ERROR;
}

int next(sqlite3_vtab_cursor* cur)
{
    ++reinterpret_cast<PipeCursor*>(cur)->at;
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* cur)
{
    auto* c = reinterpret_cast<PipeCursor*>(cur);
    return c->at >= c->rows.size();
}

int column(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int k)
{
    auto* c = reinterpret_cast<PipeCursor*>(cur);
    const auto& row = c->rows[c->at];
    if (k < 0 || static_cast<size_t>(k) >= row.size() || !plsql::resultToSqlite(ctx, row[static_cast<size_t>(k)]))
        sqlite3_result_null(ctx);
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* cur, sqlite_int64* id)
{
    *id = static_cast<sqlite_int64>(reinterpret_cast<PipeCursor*>(cur)->at + 1);
    return SQLITE_OK;
}

sqlite3_module pipeModule() { return plsql::readOnlyModule({connect, bestIndex, disconnect, open, close, filter, next, eof, column, rowid}); }

}  // namespace

std::string tableFunctionModule(SandboxConnection& connection, const std::string& dotted)
{
    plsql::Engine& engine = connection.plsqlEngine();
    std::vector<std::string> columns;
    try {
        columns = engine.tableColumns(dotted);
    } catch (const plsql::PlError&) {
        return {};
    } catch (const OracleError&) {
        return {};
    }
    if (columns.empty()) return {};
    std::string key;
    for (const std::string& c : columns) key += c + '\n';
    auto it = engine.pipeModules_.find(key);
    if (it != engine.pipeModules_.end()) return it->second;
    static const sqlite3_module module = pipeModule();
    std::string name = "sbx_pipe_" + std::to_string(engine.pipeModules_.size() + 1);
    auto* aux = new PipeModule{&connection, columns};
    if (sqlite3_create_module_v2(connection.db(), name.c_str(), &module, aux, [](void* p) { delete static_cast<PipeModule*>(p); }) !=
        SQLITE_OK)
        return {};
    engine.pipeModules_[key] = name;
    return name;
}

}  // namespace tvx::oracle::sandbox

namespace tvx::oracle::sandbox::plsql {

namespace {

// The type a collection-returning function's elements have, with the frame its names resolve in.
TypePtr elementType(Engine& e, const SqlCallable& f, TypePtr& collection)
{
    const Subprogram* sub = nullptr;
    std::shared_ptr<const Unit> unit;
    PackageState* pkg = nullptr;
    if (f.package.empty()) {
        auto ref = e.findStored(f.owner, f.name);
        if (!ref) return nullptr;
        sub = ref->sub;
        unit = ref->unit;
    } else {
        pkg = e.package(f.owner, f.package, true);
        auto it = pkg->scope.names.find(f.name);
        if (it == pkg->scope.names.end() || it->second.kind != Entry::Kind::Subs || it->second.subs.empty()) return nullptr;
        sub = it->second.subs[0].sub;
        unit = pkg->spec;
    }
    if (!sub->function) return nullptr;
    Frame frame;
    frame.unit = unit;
    frame.package = pkg;
    frame.scope = pkg ? &pkg->scope : nullptr;
    FrameGuard g(e, frame);
    collection = e.resolveType(sub->returnType);
    if (!collection || collection->base != TypeSpec::Base::Table) return nullptr;
    return collection->element ? e.resolveType(collection->element) : nullptr;
}

// TYPE.F of SQL, F a static function of the object type TYPE: the type's OWNER.NAME, and F.
std::optional<std::pair<std::string, std::string>> staticFunction(Engine& e, const std::string& dotted)
{
    size_t dot = dotted.rfind('.');
    if (dot == std::string::npos) return std::nullopt;
    TypePtr t = e.storedType(dotted.substr(0, dot));
    t = t ? e.resolveType(t) : nullptr;
    if (!t || t->objectName.empty()) return std::nullopt;
    return std::make_pair(t->objectName, dotted.substr(dot + 1));
}

// The collection a static function returns (the first of its overloads), resolved in its type's body.
TypePtr staticCollection(Engine& e, const std::string& objectType, const std::string& name)
{
    InheritedMethod m = findInherited(e, objectType, [&](const Unit& body) -> const Subprogram* {
        for (const Declaration& d : body.decls)
            if (d.name == name && d.sub->method == Subprogram::Method::Static && d.sub->function) return d.sub.get();
        return nullptr;
    });
    if (!m.sub) return nullptr;
    Frame frame;
    frame.unit = m.body;
    FrameGuard g(e, frame);
    TypePtr t = e.resolveType(m.sub->returnType);
    return t && t->base == TypeSpec::Base::Table ? t : nullptr;
}

}  // namespace

// TABLE(t(a, b)): a collection type's constructor, SYS.ODCIVARCHAR2LIST and the like included.
TypePtr Engine::constructedCollection(const std::string& dotted)
{
    TypePtr t = storedType(dotted);
    t = t ? resolveType(t) : nullptr;
    return t && t->base == TypeSpec::Base::Table && !t->indexByText ? t : nullptr;
}

std::vector<std::string> Engine::tableColumns(const std::string& dotted)
{
    auto f = sqlFunction(dotted);
    TypePtr collection = f ? nullptr : constructedCollection(dotted);
    if (!f && !collection)
        if (auto s = staticFunction(*this, dotted)) collection = staticCollection(*this, s->first, s->second);
    if (!f && !collection) return {};
    TypePtr element = f ? elementType(*this, *f, collection) : collection->element ? resolveType(collection->element) : nullptr;
    if (!collection) return {};
    std::vector<std::string> names;
    if (element && element->base == TypeSpec::Base::Record)
        for (const auto& field : element->fields) names.push_back(field.first);
    else
        names.push_back("COLUMN_VALUE");
    return names;
}

std::vector<std::vector<PlValue>> Engine::tableRows(const std::string& dotted, std::vector<PlValue> args)
{
    std::vector<std::vector<PlValue>> rows;
    std::string_view marker(kColumnRows);
    if (dotted.size() > marker.size() && dotted.compare(dotted.size() - marker.size(), marker.size(), marker) == 0) {
        // TABLE(alias.column): the elements of the row's collection; a NULL one has none
        const Collection* c = args.empty() ? nullptr : args[0].coll();
        if (c && c->initialized)
            c->forEach([&](const CollectionKey&, const PlValue& x) { rows.push_back(x.rec() ? x.rec()->values : std::vector<PlValue>{x}); });
        return rows;
    }
    if (TypePtr t = sqlFunction(dotted) ? nullptr : constructedCollection(dotted)) {
        TypePtr element = t->element ? resolveType(t->element) : nullptr;
        for (PlValue& a : args) {
            PlValue v = element ? coerce(std::move(a), element.get(), 0) : std::move(a);
            if (Record* r = v.rec()) rows.push_back(r->values);
            else rows.push_back({std::move(v)});
        }
        return rows;
    }
    auto s = sqlFunction(dotted) ? std::nullopt : staticFunction(*this, dotted);
    PlValue v = s ? sqlStatic(*this, s->first, s->second, std::move(args)) : callFromSql(dotted, std::move(args));
    if (v.isNull()) return rows;
    const Collection* c = v.coll();
    if (!c) raise(22905, "cannot access rows from a non-nested table item");
    if (!c->initialized) raise(6531, "Reference to uninitialized collection");
    c->forEach([&](const CollectionKey&, const PlValue& x) { rows.push_back(x.rec() ? x.rec()->values : std::vector<PlValue>{x}); });
    return rows;
}

}  // namespace tvx::oracle::sandbox::plsql
