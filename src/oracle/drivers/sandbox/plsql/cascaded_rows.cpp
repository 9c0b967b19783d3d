// Rows a foreign key's ON DELETE CASCADE or ON DELETE SET NULL changes. SQLite writes them itself,
// inside the statement that deletes the parent row, so their table's row triggers fire around that:
// the BEFORE ones from within SQLite's statement, the AFTER ones once the parent row is gone.
// Other rows SQLite's own triggers write on the way (a row's values fixed after it was written)
// fire nothing.
#include "oracle/drivers/sandbox/plsql.h"
#include "oracle/drivers/sandbox/plsql/row_capture.h"
#include "oracle/drivers/sandbox/plsql/sqlite_values.h"

namespace tvx::oracle::sandbox::plsql {

namespace {

bool sameValue(sqlite3_value* a, sqlite3_value* b)
{
    int type = sqlite3_value_type(a);
    if (type != sqlite3_value_type(b)) return false;
    switch (type) {
    case SQLITE_NULL: return true;
    case SQLITE_INTEGER: return sqlite3_value_int64(a) == sqlite3_value_int64(b);
    case SQLITE_FLOAT: return sqlite3_value_double(a) == sqlite3_value_double(b);
    default: return argText(a) == argText(b);
    }
}

void fire(Engine& e, CascadedRow& r, const char* timing)
{
    TriggerRow row;
    row.event = r.event;
    row.updated = &r.updated;
    row.newRow = r.newRow;
    row.oldRow = r.oldRow;
    for (const LoadedTrigger& t : e.tableTriggers(r.owner, r.table, r.event, timing, true, r.updated)) e.runTrigger(t, row);
}

}  // namespace

void cascadedRow(SandboxConnection& c, RowCapture* rows, int argc, sqlite3_value** argv)
{
    Engine& e = c.plsqlEngine();
    CascadedRow r;
    r.owner = argText(argv[0]);
    r.table = argText(argv[1]);
    r.event = argText(argv[2]);
    std::vector<std::string> cols = tableColumnNames(c.db(), r.owner, r.table);
    size_t n = cols.size();
    size_t hasNew = r.event == "UPDATE" ? 1 : 0;
    if (r.event == "INSERT" || static_cast<size_t>(argc) != 4 + n * (hasNew + 1)) return;
    for (std::string& col : cols) col = upperAscii(col);
    r.newRow = std::make_shared<Record>();
    r.newRow->names = cols;
    r.newRow->values.resize(n);
    r.oldRow = std::make_shared<Record>(*r.newRow);
    sqlite3_value** newValues = argv + 4;
    sqlite3_value** oldValues = argv + 4 + n * hasNew;
    bool nulled = true;
    for (size_t k = 0; k < n; ++k) {
        if (hasNew) r.newRow->values[k] = fromSqlite(newValues[k]);
        r.oldRow->values[k] = fromSqlite(oldValues[k]);
        if (hasNew && !sameValue(newValues[k], oldValues[k])) {
            r.updated.push_back(cols[k]);
            nulled = nulled && sqlite3_value_type(newValues[k]) == SQLITE_NULL;
        }
    }
    // SET NULL empties columns; an update that stores other values is the sandbox's own fix of
    // a row just written (column types, identity): no DML of Oracle's, no triggers
    if (hasNew && (r.updated.empty() || !nulled)) return;
    InsideSql inside(e);
    fire(e, r, "BEFORE");
    if (rows) rows->cascaded.push_back(std::move(r));
    else fire(e, r, "AFTER");
}

void fireCascadedAfter(SandboxConnection& c, RowCapture& rows)
{
    std::vector<CascadedRow> due;
    due.swap(rows.cascaded);
    for (CascadedRow& r : due) {
        try {
            fire(c.plsqlEngine(), r, "AFTER");
        } catch (const PlError& err) {
            throw OracleError(err.code, err.message + err.stack, 0);  // the statement as a whole failed
        }
    }
}

}  // namespace tvx::oracle::sandbox::plsql
