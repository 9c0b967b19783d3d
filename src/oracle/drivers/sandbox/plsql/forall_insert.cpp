// FORALL over INSERT ... VALUES with no trigger in the way: the rounds' values are gathered first
// and go in by one INSERT ... SELECT over them, read by SQLite from a table-valued function, so
// SQLite runs one statement instead of one per round. When anything fails that statement is
// undone and the rounds run one by one, which gives every error its round as before.
#include <sqlite3.h>

#include "oracle/drivers/sandbox/plsql/compact_rows.h"
#include "oracle/drivers/sandbox/plsql/runtime.h"
#include "oracle/drivers/sandbox/plsql/sqlite_module.h"
#include "oracle/drivers/sandbox/plsql/sqlite_values.h"

namespace tvx::oracle::sandbox::plsql {

long long& sqlRowCountRef(Engine& e);

namespace {

constexpr int kColumns = 100;  // binds one INSERT may take from its rounds
constexpr const char* kModule = "plsql$forall_rows";  // not SBX_: user SQL may not name those, and this is sent as user SQL

}  // namespace

// The rounds' values row after row, `width` to a row, in one block.
struct ForallRows {
    size_t width = 0;
    std::vector<PlValue> cells;
    size_t size() const { return width ? cells.size() / width : 0; }
};

namespace {

using Rows = ForallRows;

struct RowsTable {
    sqlite3_vtab base;
    Engine* engine;
};

struct RowsCursor {
    sqlite3_vtab_cursor base;
    const Rows* rows = nullptr;
    size_t at = 0;
};

int connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**)
{
    std::string schema = "CREATE TABLE x(";
    for (int k = 1; k <= kColumns; ++k) schema += (k > 1 ? ", c" : "c") + std::to_string(k);
    int rc = sqlite3_declare_vtab(db, (schema + ")").c_str());
    if (rc != SQLITE_OK) return rc;
    auto* v = new RowsTable{};
    v->engine = static_cast<Engine*>(aux);
    *out = &v->base;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab* v)
{
    delete reinterpret_cast<RowsTable*>(v);
    return SQLITE_OK;
}

int bestIndex(sqlite3_vtab*, sqlite3_index_info* info)
{
    info->estimatedCost = 1000;
    return SQLITE_OK;
}

int open(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    *out = &(new RowsCursor{})->base;
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor* cur)
{
    delete reinterpret_cast<RowsCursor*>(cur);
    return SQLITE_OK;
}

int next(sqlite3_vtab_cursor* cur)
{
    ++reinterpret_cast<RowsCursor*>(cur)->at;
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* cur)
{
    auto* c = reinterpret_cast<RowsCursor*>(cur);
    return !c->rows || c->at >= c->rows->size();
}

int column(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int k)
{
    auto* c = reinterpret_cast<RowsCursor*>(cur);
    if (k < 0 || static_cast<size_t>(k) >= c->rows->width) {
        sqlite3_result_null(ctx);
        return SQLITE_OK;
    }
    const PlValue& v = c->rows->cells[c->at * c->rows->width + static_cast<size_t>(k)];
    // the rows outlive the statement: texts need no copy
    if (v.kind() == PlValue::Kind::Text || v.kind() == PlValue::Kind::Date)
        sqlite3_result_text64(ctx, v.rawText().data(), v.rawText().size(), SQLITE_STATIC, SQLITE_UTF8);
    else if (!resultToSqlite(ctx, v))
        sqlite3_result_null(ctx);
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* cur, sqlite_int64* id)
{
    *id = static_cast<sqlite_int64>(reinterpret_cast<RowsCursor*>(cur)->at + 1);
    return SQLITE_OK;
}

// The scan takes the rows when it starts, before any function it calls could run a FORALL of its own.
int filter(sqlite3_vtab_cursor* cur, int, const char*, int, sqlite3_value**)
{
    auto* c = reinterpret_cast<RowsCursor*>(cur);
    c->rows = reinterpret_cast<RowsTable*>(cur->pVtab)->engine->forallRows_;
    c->at = 0;
    return SQLITE_OK;
}

bool registerModule(Engine& e)
{
    static const sqlite3_module module = readOnlyModule({connect, bestIndex, disconnect, open, close, filter, next, eof, column, rowid});
    if (!e.forallModule_) e.forallModule_ = sqlite3_create_module_v2(e.connection().db(), kModule, &module, &e, nullptr) == SQLITE_OK;
    return e.forallModule_;
}

// INSERT INTO t [(cols)] VALUES (... :PLBn ...) as INSERT INTO t [(cols)] SELECT ... cn ... FROM
// the rows; empty when the statement is of another shape.
std::string asInsertSelect(const std::string& text, size_t width)
{
    std::vector<Token> t = tokenize(text).tokens;
    while (!t.empty() && t.back().kind == TokenKind::End) t.pop_back();
    if (t.size() < 6 || !t[0].is("INSERT") || !t[1].is("INTO") || width == 0 || width > kColumns) return {};
    size_t values = 0;
    int depth = 0;
    for (size_t k = 2; k < t.size() && !values; ++k) {
        if (t[k].sym("(")) ++depth;
        else if (t[k].sym(")")) --depth;
        else if (depth == 0 && t[k].is("VALUES")) values = k;
    }
    if (!values || values + 2 >= t.size() || !t[values + 1].sym("(") || !t.back().sym(")")) return {};
    std::string out = text.substr(0, t[values].begin) + "SELECT ";
    size_t pos = t[values + 1].end;
    depth = 0;
    for (size_t k = values + 1; k + 1 < t.size(); ++k) {
        if (t[k].sym("(")) ++depth;
        else if (t[k].sym(")") && --depth == 0) return {};  // VALUES (...) (...) or text after the list
        if (depth == 1 && t[k].is("DEFAULT")) return {};
        // a subquery in one round sees the rows of the rounds before it; set-wise it would not
        if (t[k].is("SELECT")) return {};
        if (t[k].kind != TokenKind::Bind || t[k].text.size() < 4 || t[k].text.rfind("PLB", 0) != 0 ||
            t[k].text.find_first_not_of("0123456789", 3) != std::string::npos)
            continue;
        out += text.substr(pos, t[k].begin - pos) + "c" + t[k].text.substr(3);
        pos = t[k].end;
    }
    return out + text.substr(pos, t.back().begin - pos) + " FROM " + kModule + "()";
}

bool scalar(const PlValue& v)
{
    switch (v.kind()) {
    case PlValue::Kind::Null:
    case PlValue::Kind::Integer:
    case PlValue::Kind::Number:
    case PlValue::Kind::Text: return !v.lob();
    case PlValue::Kind::Date: return true;
    default: return false;
    }
}

// One bind's value in round k: coll(k)[.field]; false when the element or the field is missing.
bool directValue(const Collection& c, const std::vector<std::string>& path, int64_t k, PlValue& out)
{
    if (const CompactRows* rows = c.compact()) {
        if (k < 1 || static_cast<uint64_t>(k) > rows->size()) return false;
        int column = path.size() == 3 && !rows->records() ? 0 : path.size() == 4 ? rows->column(path[3]) : -1;
        if (column < 0) return false;
        out = rows->cell(static_cast<size_t>(k - 1), static_cast<size_t>(column));
        return true;
    }
    auto it = c.items().find(CollectionKey(k));
    if (it == c.items().end()) return false;
    const PlValue* v = &it->second;
    for (size_t f = 3; f < path.size() && v; ++f) v = v->rec() ? v->rec()->field(path[f]) : nullptr;
    if (!v) return false;
    out = *v;
    return true;
}

// The rounds' values read straight from the collections the binds index with the FORALL's own
// variable (r(i).id ...), each collection looked up once; false when a bind is of another kind or
// an element is missing (the rounds one by one then say which).
bool gatherDirect(Engine& e, const Unit::BuiltSql& b, const std::string& var, const std::vector<int64_t>& rounds, Rows& rows)
{
    std::vector<const Collection*> colls;
    for (const auto& path : b.paths) {
        if (path.size() < 3 || path[1] != "(" || path[2] != var) return false;
        Entry* en = e.lookup(path[0]);
        const Collection* c = en && en->kind == Entry::Kind::Var ? en->var.value.coll() : nullptr;
        if (!c || !c->initialized || c->byText) return false;
        colls.push_back(c);
    }
    rows.width = colls.size();
    rows.cells.reserve(rounds.size() * colls.size());
    for (int64_t k : rounds)
        for (size_t p = 0; p < colls.size(); ++p) {
            PlValue v;
            if (!directValue(*colls[p], b.paths[p], k, v) || !scalar(v)) return false;
            rows.cells.push_back(std::move(v));
        }
    return true;
}

// Each round's values as the statement would bind them; false when one is not a scalar.
bool gatherByRound(Engine& e, const Unit::BuiltSql& b, Var& index, const std::vector<int64_t>& rounds, Rows& rows)
{
    rows.width = b.paths.size();
    rows.cells.reserve(rounds.size() * rows.width);
    for (int64_t k : rounds) {
        index.value = PlValue::integer(k);
        for (PlValue& v : e.pathValues(b)) {
            if (!scalar(v)) return false;
            rows.cells.push_back(std::move(v));
        }
    }
    return true;
}

}  // namespace

bool forallInsertAtOnce(Engine& e, const Stmt& body, const std::string& var, Var& index, const std::vector<int64_t>& rounds)
{
    const SqlText& q = body.sql;
    if (body.kind != Stmt::Kind::Sql || q.returning || !q.into.empty() || rounds.size() < 2 || e.anyTriggers()) return false;
    const Unit& u = *e.frame().unit;
    if (!u.tokens[q.begin].is("INSERT")) return false;
    const Unit::BuiltSql& built = e.builtSql(u, q);
    std::string sql = asInsertSelect(built.text, built.paths.size());
    if (sql.empty() || !registerModule(e)) return false;
    e.checkMutating(u, q.begin, q.end);
    Rows rows;
    try {
        if (!gatherDirect(e, built, var, rounds, rows)) {
            rows.cells.clear();
            if (!gatherByRound(e, built, index, rounds, rows)) return false;
        }
    } catch (const PlError&) {
        return false;  // the rounds one by one raise it where it belongs
    }
    std::vector<BindVariable> binds;
    e.addHostBinds(built, binds);
    const Rows* outer = e.forallRows_;
    e.forallRows_ = &rows;
    StatementResult r;
    try {
        Cursor cursor;
        r = e.connection().execute(sql, binds, cursor);
        e.connection().closeCursor(cursor);
    } catch (const OracleError& err) {
        e.forallRows_ = outer;
        if (err.code() == kOraCancelled) throw;
        return false;
    } catch (const PlError& err) {
        e.forallRows_ = outer;
        if (err.code == kOraCancelled) throw;
        return false;
    }
    e.forallRows_ = outer;
    e.bulkRowCounts_.assign(rounds.size(), 1);
    e.bulkExceptions_.clear();
    sqlRowCountRef(e) = r.rowsProcessed;
    return true;
}

}  // namespace tvx::oracle::sandbox::plsql
