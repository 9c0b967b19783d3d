// DBMS_SQL: numbered cursors a program parses, binds, runs and fetches column by column, as
// code that builds its statements at run time does.
#include <algorithm>
#include <map>

#include "oracle/drivers/sandbox/plsql/supplied_args.h"

namespace tvx::oracle::sandbox::plsql {

// DEFINE_ARRAY: up to `count` rows a fetch, put into the caller's table from `lower` on.
struct DefinedArray {
    int64_t count = 0, lower = 1;
    int64_t delivered = 0;  // rows COLUMN_VALUE has put in so far
};

struct DbmsSqlCursor {
    std::string sql;
    std::map<std::string, PlValue> binds;  // by name, upper case, without the colon
    std::map<std::string, std::pair<int64_t, int64_t>> arrayBounds;  // BIND_ARRAY's index1, index2
    CursorState query;
    std::vector<PlValue> row;  // the row FETCH_ROWS read last
    std::map<int64_t, DefinedArray> arrays;  // by column position
    std::vector<std::vector<PlValue>> batch;  // the rows the last array FETCH_ROWS read
    long long processed = 0;
};

struct DbmsSqlState {
    std::map<int64_t, DbmsSqlCursor> cursors;
    int64_t next = 1;
    long long lastRowCount = 0;
};

namespace {

// PARSE's statement: a text, or the lines LB .. UB of a VARCHAR2S / VARCHAR2A, with a line feed
// after each when LFFLG says so.
std::string statementText(const Args& a)
{
    PlValue statement = a.value(1);
    const Collection* lines = statement.coll();
    if (!lines) return statement.asText();
    std::string text;
    bool feed = a.has(4) && a.value(4).asBool();
    for (int64_t k = a.integer(2, 1), last = a.integer(3, static_cast<int64_t>(lines->size())); k <= last; ++k) {
        PlValue line;
        if (lines->get(CollectionKey(k), line) && !line.isNull()) text += line.asText();
        if (feed) text += "\n";
    }
    return text;
}

DbmsSqlState& state(Engine& e)
{
    if (!e.dbmsSql_) e.dbmsSql_ = std::make_shared<DbmsSqlState>();
    return *e.dbmsSql_;
}

DbmsSqlCursor& cursorAt(Engine& e, const Args& a)
{
    auto& all = state(e).cursors;
    PlValue id = a.value(0);
    auto it = id.isNull() ? all.end() : all.find(id.asInteger());
    if (it == all.end()) e.raise(29471, "DBMS_SQL access denied");
    return it->second;
}

bool isDdl(const std::string& sql)
{
    const auto& t = tokenize(sql).tokens;
    if (t.empty()) return false;
    for (const char* w : {"CREATE", "ALTER", "DROP", "TRUNCATE", "GRANT", "REVOKE", "RENAME", "COMMENT", "ANALYZE"})
        if (t[0].is(w)) return true;
    return false;
}

std::vector<BindVariable> bindsOf(Engine& e, DbmsSqlCursor& c)
{
    std::vector<BindVariable> out;
    for (const Token& t : tokenize(c.sql).tokens) {
        if (t.kind != TokenKind::Bind) continue;
        std::string name = upperAscii(t.text);
        auto it = c.binds.find(name);
        if (it == c.binds.end()) e.raise(1008, "not all variables bound");
        BindVariable b = e.toBinds({it->second})[0];
        b.name = t.text;
        bool seen = false;
        for (const auto& x : out) seen |= x.name == b.name;
        if (!seen) out.push_back(std::move(b));
    }
    return out;
}

// A value a block's OUT bind brought back.
PlValue fromBind(const Value& v)
{
    if (v.isNull()) return PlValue();
    if (v.kind() == Value::Kind::Integer) return PlValue::integer(v.asInteger());
    if (v.kind() == Value::Kind::Float) return PlValue::number(v.asFloat());
    return PlValue::text(v.asText());
}

// The indexes BIND_ARRAY's collections run the statement for: those of the first array,
// within its bounds, that every array has (Oracle runs it for the smallest).
std::vector<CollectionKey> arrayRounds(DbmsSqlCursor& c)
{
    std::vector<CollectionKey> out;
    bool first = true;
    for (auto& [name, v] : c.binds) {
        if (!v.coll()) continue;
        auto bounds = c.arrayBounds[name];
        std::vector<CollectionKey> keys;
        for (const auto& [k, item] : v.coll()->items()) {
            const auto* i = std::get_if<int64_t>(&k);
            if (i && bounds.first <= bounds.second && (*i < bounds.first || *i > bounds.second)) continue;
            if (first || std::find(out.begin(), out.end(), k) != out.end()) keys.push_back(k);
        }
        out = std::move(keys);
        first = false;
    }
    return out;
}

// DML with arrays bound: once per index, the rows of every run added up.
int64_t executeArrays(Engine& e, DbmsSqlCursor& c)
{
    std::map<std::string, PlValue> arrays;
    for (auto& [name, v] : c.binds)
        if (v.coll()) arrays[name] = v;
    int64_t rows = 0;
    for (const CollectionKey& k : arrayRounds(c)) {
        for (auto& [name, v] : arrays) c.binds[name] = v.coll()->items().at(k);
        std::vector<BindVariable> binds;
        try {
            binds = bindsOf(e, c);
        } catch (...) {
            for (auto& [name, v] : arrays) c.binds[name] = v;
            throw;
        }
        for (auto& [name, v] : arrays) c.binds[name] = v;
        Cursor cursor;
        StatementResult r = e.connection().execute(c.sql, binds, cursor);
        e.connection().closeCursor(cursor);
        rows += r.rowsProcessed;
    }
    return rows;
}

int64_t execute(Engine& e, DbmsSqlCursor& c)
{
    bool anyArray = false;
    for (const auto& [name, v] : c.binds) anyArray |= v.coll() != nullptr;
    if (anyArray && !c.sql.empty()) {
        c.processed = executeArrays(e, c);
        state(e).lastRowCount = c.processed;
        return c.processed;
    }
    std::vector<BindVariable> binds = bindsOf(e, c);
    const auto& t = tokenize(c.sql).tokens;
    if (!t.empty() && (t[0].is("SELECT") || t[0].is("WITH") || t[0].sym("("))) {
        e.openCursor(c.query, c.sql, binds);
        c.processed = 0;
        return 0;
    }
    if (isDdl(c.sql)) return 0;  // PARSE ran it
    Cursor cursor;
    StatementResult r = e.connection().execute(c.sql, binds, cursor);
    e.connection().closeCursor(cursor);
    // a block's OUT binds, for VARIABLE_VALUE
    for (const BindVariable& b : binds) c.binds[upperAscii(b.name)] = fromBind(b.value);
    c.processed = r.rowsProcessed;
    state(e).lastRowCount = r.rowsProcessed;
    return r.rowsProcessed;
}

int64_t fetchRows(Engine& e, DbmsSqlCursor& c)
{
    if (!c.query.open) e.raise(1002, "fetch out of sequence");
    if (!c.arrays.empty()) {
        // DEFINE_ARRAY: as many rows as the smallest count asks
        int64_t want = INT64_MAX;
        for (const auto& [pos, a] : c.arrays) want = std::min(want, a.count);
        c.batch.clear();
        std::vector<PlValue> row;
        while (static_cast<int64_t>(c.batch.size()) < want && e.fetchRow(c.query, row)) c.batch.push_back(row);
        c.processed += static_cast<long long>(c.batch.size());
        state(e).lastRowCount = c.processed;
        return static_cast<int64_t>(c.batch.size());
    }
    bool got = e.fetchRow(c.query, c.row);
    if (got) ++c.processed;
    state(e).lastRowCount = c.processed;
    return got ? 1 : 0;
}

// DESC_TAB's records: the columns' types, sizes and names, as OCI describes them.
PlValue describe(Engine& e, DbmsSqlCursor& c)
{
    if (!c.query.open) e.raise(1003, "no statement parsed");
    TypePtr descTab = suppliedType("DBMS_SQL.DESC_TAB");
    PlValue out = e.initialValue(descTab);
    const auto& columns = c.query.cursor.columns;
    for (size_t k = 0; k < c.query.columns.size(); ++k) {
        PlValue rec = e.initialValue(descTab->element);
        Record& r = *rec.rec();
        ColumnInfo info = k < columns.size() ? columns[k] : ColumnInfo{};
        const std::string& name = c.query.columns[k];
        *r.field("COL_TYPE") = PlValue::integer(info.oracleType);
        *r.field("COL_MAX_LEN") = PlValue::integer(info.size);
        *r.field("COL_NAME") = PlValue::text(name);
        *r.field("COL_NAME_LEN") = PlValue::integer(static_cast<int64_t>(name.size()));
        *r.field("COL_PRECISION") = PlValue::integer(info.precision);
        *r.field("COL_SCALE") = PlValue::integer(info.scale);
        *r.field("COL_CHARSETID") = PlValue::integer(0);
        *r.field("COL_CHARSETFORM") = PlValue::integer(info.oracleType == 1 || info.oracleType == 96 || info.oracleType == 112 ? 1 : 0);
        *r.field("COL_NULL_OK") = PlValue::boolean(info.nullable);
        *r.field("COL_SCHEMA_NAME_LEN") = PlValue::integer(0);
        out.ownColl()->items()[static_cast<int64_t>(k + 1)] = rec;
    }
    return out;
}

// COLUMN_VALUE into a DEFINE_ARRAY table: the last fetch's rows go after those delivered before.
void arrayColumnValue(Engine& e, DbmsSqlCursor& c, const Args& a, int64_t pos)
{
    DefinedArray& d = c.arrays[pos];
    PlValue table = a.value(2);
    if (!table.coll()) e.raise(6550, "PLS-00306: wrong number or types of arguments in call to 'COLUMN_VALUE'");
    table.ownColl()->initialized = true;
    for (const auto& row : c.batch) {
        if (static_cast<size_t>(pos) > row.size()) e.raise(1007, "variable not in select list");
        table.ownColl()->items()[d.lower + d.delivered++] = row[static_cast<size_t>(pos - 1)];
    }
    a.out(2, table);
}

// TO_REFCURSOR: the executed query goes on as a cursor variable; its number is gone.
PlValue toRefCursor(Engine& e, DbmsSqlState& s, const Args& a)
{
    DbmsSqlCursor& c = cursorAt(e, a);
    if (!c.query.open) e.raise(1001, "invalid cursor");
    auto cs = std::make_shared<CursorState>(std::move(c.query));
    c.query = CursorState{};
    s.cursors.erase(a.value(0).asInteger());
    return PlValue::cursor(cs);
}

// TO_CURSOR_NUMBER: an opened cursor variable as a DBMS_SQL cursor, to describe and fetch.
PlValue toCursorNumber(Engine& e, DbmsSqlState& s, const Args& a)
{
    PlValue rc = a.value(0);
    CursorState* from = rc.cur();
    if (!from || !from->open) e.raise(1001, "invalid cursor");
    int64_t id = s.next++;
    DbmsSqlCursor& c = s.cursors[id];
    c.query = std::move(*from);
    *from = CursorState{};
    c.sql = "SELECT";  // a query: EXECUTE is not needed
    return PlValue::integer(id);
}

}  // namespace

bool dbmsSql(Engine& e, const std::string& proc, const NamePart& p, PlValue& r)
{
    DbmsSqlState& s = state(e);
    if (proc == "NATIVE" || proc == "V7" || proc == "V6") {
        r = PlValue::integer(proc == "NATIVE" ? 1 : proc == "V7" ? 2 : 0);
    } else if (proc == "OPEN_CURSOR") {
        r = PlValue::integer(s.next);
        s.cursors[s.next++];
    } else if (proc == "IS_OPEN") {
        PlValue id = Args(e, p, {"C"}).value(0);
        r = PlValue::boolean(!id.isNull() && s.cursors.count(id.asInteger()));
    } else if (proc == "CLOSE_CURSOR") {
        Args a(e, p, {"C"});
        DbmsSqlCursor& c = cursorAt(e, a);
        e.closeCursor(c.query);
        s.cursors.erase(a.value(0).asInteger());
        a.out(0, PlValue());
    } else if (proc == "PARSE") {
        Args a(e, p, {"C", "STATEMENT", "LB", "UB", "LFFLG", "LANGUAGE_FLAG"});
        DbmsSqlCursor& c = cursorAt(e, a);
        e.closeCursor(c.query);
        c.sql = statementText(a);
        c.binds.clear();
        c.arrayBounds.clear();
        c.arrays.clear();
        c.batch.clear();
        if (isDdl(c.sql)) {
            // DDL runs when it is parsed
            std::vector<BindVariable> none;
            Cursor cursor;
            e.connection().execute(c.sql, none, cursor);
            e.connection().closeCursor(cursor);
        }
    } else if (proc == "BIND_VARIABLE" || proc == "BIND_VARIABLE_CHAR" || proc == "BIND_VARIABLE_RAW") {
        Args a(e, p, {"C", "NAME", "VALUE"});
        DbmsSqlCursor& c = cursorAt(e, a);
        std::string name = upperAscii(a.text(1));
        if (!name.empty() && name[0] == ':') name.erase(0, 1);
        c.binds[name] = a.value(2);
    } else if (proc == "BIND_ARRAY") {
        Args a(e, p, {"C", "NAME", "VALUE", "INDEX1", "INDEX2"});
        DbmsSqlCursor& c = cursorAt(e, a);
        std::string name = upperAscii(a.text(1));
        if (!name.empty() && name[0] == ':') name.erase(0, 1);
        PlValue v = a.value(2);
        if (!v.coll()) e.raise(6550, "PLS-00306: wrong number or types of arguments in call to 'BIND_ARRAY'");
        c.binds[name] = v.deepCopy();
        c.arrayBounds[name] = {a.integer(3, 1), a.integer(4, 0)};
    } else if (proc == "DEFINE_ARRAY") {
        Args a(e, p, {"C", "POSITION", "TABLE", "CNT", "LOWER_BND"});
        DbmsSqlCursor& c = cursorAt(e, a);
        int64_t cnt = a.integer(3, 0);
        if (cnt <= 0) e.raise(29253, "Invalid count argument passed to procedure dbms_sql.define_array");
        if (a.value(4).isNull()) e.raise(29254, "Invalid lower_bound argument passed to procedure dbms_sql.define_array");
        c.arrays[a.integer(1, 0)] = DefinedArray{cnt, a.integer(4, 1), 0};
    } else if (proc == "VARIABLE_VALUE" || proc == "VARIABLE_VALUE_CHAR" || proc == "VARIABLE_VALUE_RAW") {
        Args a(e, p, {"C", "NAME", "VALUE"});
        DbmsSqlCursor& c = cursorAt(e, a);
        std::string name = upperAscii(a.text(1));
        if (!name.empty() && name[0] == ':') name.erase(0, 1);
        auto it = c.binds.find(name);
        if (it == c.binds.end()) e.raise(1006, "bind variable does not exist");
        a.out(2, it->second);
    } else if (proc == "TO_REFCURSOR") {
        r = toRefCursor(e, s, Args(e, p, {"CURSOR_NUMBER"}));
    } else if (proc == "TO_CURSOR_NUMBER") {
        r = toCursorNumber(e, s, Args(e, p, {"RC"}));
    } else if (proc == "DEFINE_COLUMN" || proc == "DEFINE_COLUMN_CHAR" || proc == "DEFINE_COLUMN_RAW") {
        cursorAt(e, Args(e, p, {"C"}));  // values keep their own kinds
    } else if (proc == "EXECUTE") {
        Args a(e, p, {"C"});
        r = PlValue::integer(execute(e, cursorAt(e, a)));
    } else if (proc == "FETCH_ROWS") {
        Args a(e, p, {"C"});
        r = PlValue::integer(fetchRows(e, cursorAt(e, a)));
    } else if (proc == "EXECUTE_AND_FETCH") {
        Args a(e, p, {"C", "EXACT"});
        DbmsSqlCursor& c = cursorAt(e, a);
        execute(e, c);
        r = PlValue::integer(fetchRows(e, c));
        if (a.value(1).asBool() && (r.asInteger() == 0 || fetchRows(e, c) == 1))
            e.raise(r.asInteger() == 0 ? 1403 : 1422, r.asInteger() == 0 ? "no data found" : "exact fetch returns more than requested number of rows");
    } else if (proc == "COLUMN_VALUE" || proc == "COLUMN_VALUE_CHAR" || proc == "COLUMN_VALUE_RAW") {
        Args a(e, p, {"C", "POSITION", "VALUE"});
        DbmsSqlCursor& c = cursorAt(e, a);
        int64_t pos = a.integer(1, 0);
        if (c.arrays.count(pos)) {
            arrayColumnValue(e, c, a, pos);
            return true;
        }
        if (pos < 1 || static_cast<size_t>(pos) > c.row.size()) e.raise(1007, "variable not in select list");
        a.out(2, c.row[static_cast<size_t>(pos - 1)]);
    } else if (proc == "DESCRIBE_COLUMNS" || proc == "DESCRIBE_COLUMNS2" || proc == "DESCRIBE_COLUMNS3") {
        Args a(e, p, {"C", "COL_CNT", "DESC_T"});
        DbmsSqlCursor& c = cursorAt(e, a);
        PlValue d = describe(e, c);
        a.out(1, PlValue::integer(static_cast<int64_t>(d.coll()->size())));
        a.out(2, d);
    } else if (proc == "LAST_ROW_COUNT") {
        r = PlValue::integer(s.lastRowCount);
    } else {
        return false;
    }
    return true;
}

}  // namespace tvx::oracle::sandbox::plsql
