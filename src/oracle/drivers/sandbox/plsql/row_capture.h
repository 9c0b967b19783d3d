// The rows a DML statement on a table with row triggers hands over to the engine (row_dml.cpp),
// and the rows a foreign key's ON DELETE action changes on the way (cascaded_rows.cpp).
#pragma once

#include <sqlite3.h>

#include "oracle/drivers/sandbox/plsql/runtime.h"

namespace tvx::oracle::sandbox::plsql {

// A row a foreign key's action deleted or set to NULL, waiting for its AFTER row triggers.
struct CascadedRow {
    std::string owner, table, event;
    std::shared_ptr<Record> newRow, oldRow;
    std::vector<std::string> updated;
};

// A value handed over, kept small (a statement may hand over very many): its text in RowCapture::texts.
struct CapturedValue {
    int type = 0;  // SQLITE_INTEGER ...
    sqlite3_int64 i = 0;
    double d = 0;
    size_t at = 0, size = 0;
};

struct RowCapture {
    std::string wantOwner, wantTable, wantEvent;  // the statement's target as its text names it; empty: any
    std::string owner, table, event;  // of the rows handed over; empty until the first
    size_t width = 0;                 // values per row: :NEW then :OLD, as the event has them
    std::vector<CapturedValue> values;
    std::string texts;
    std::vector<sqlite3_int64> rowids;
    bool writing = false;   // the rows are being written: what comes now is a foreign key's doing
    bool ownWrite = false;  // the next row handed over is the engine's own one-row write
    long long viewRows = 0;  // rows handed to INSTEAD OF triggers
    std::vector<CascadedRow> cascaded;
};

// PL/SQL run from inside a SQLite statement: its own statements take no savepoint and hand no
// rows to the statement around it.
class InsideSql {
public:
    explicit InsideSql(Engine& e) : e_(e), saved_(e.rowCapture_)
    {
        ++e_.sqlCallbackDepth_;
        e_.rowCapture_ = nullptr;
    }
    ~InsideSql()
    {
        --e_.sqlCallbackDepth_;
        e_.rowCapture_ = saved_;
    }
    InsideSql(const InsideSql&) = delete;
    InsideSql& operator=(const InsideSql&) = delete;

private:
    Engine& e_;
    RowCapture* saved_;
};

// In a SQLite function's catch (...): the error in flight as the function's error.
void resultError(sqlite3_context* ctx);

// sbx_row's arguments for a row SQLite writes itself because a foreign key's action changes it:
// its BEFORE row triggers fire now, the AFTER ones once the statement's row is written (queued in
// `rows`; at once when there is none). Throws PlError.
void cascadedRow(SandboxConnection& c, RowCapture* rows, int argc, sqlite3_value** argv);
// Whether the triggers only compute (no SQL, no calls): the rows they see may be written by the batch.
bool onlyComputes(const std::vector<LoadedTrigger>& triggers);
// The AFTER row triggers of the rows queued in `rows`. Throws OracleError.
void fireCascadedAfter(SandboxConnection& c, RowCapture& rows);

}  // namespace tvx::oracle::sandbox::plsql
