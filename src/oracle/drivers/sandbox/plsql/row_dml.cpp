// DML on a table with row triggers, row by row. SQLite runs the statement as written, so the rows
// it would write are the ones Oracle's statement would (defaults filled, INSERT ... SELECT, SET
// expressions evaluated), but a BEFORE trigger of the table hands each row to sbx_row and drops
// it. Then each row goes through the BEFORE EACH ROW triggers, is written by a one-row statement
// (where NOT NULL, CHECK, keys and column types are checked, on the values the triggers left) and
// goes through the AFTER EACH ROW triggers.
#include <sqlite3.h>

#include "oracle/drivers/sandbox/catalog/catalog.h"
#include "oracle/drivers/sandbox/catalog/constraint_catalog.h"
#include "oracle/drivers/sandbox/plsql.h"
#include "oracle/drivers/sandbox/plsql/row_capture.h"
#include "oracle/drivers/sandbox/plsql/sqlite_values.h"

namespace tvx::oracle::sandbox {

namespace {

// sbx_row(owner, table, event, rowid, values...): 1 when the row was taken (SQLite then drops it).
bool same(const std::string& s, sqlite3_value* v)
{
    const unsigned char* t = sqlite3_value_text(v);
    return t && s.size() == static_cast<size_t>(sqlite3_value_bytes(v)) && s.compare(reinterpret_cast<const char*>(t)) == 0;
}

// Whether a row handed over is one of the statement's own: the first one fixes the table and event.
bool statementRow(plsql::RowCapture& rows, int argc, sqlite3_value** argv)
{
    if (rows.event.empty()) {
        if (!rows.wantTable.empty() &&
            (upperAscii(plsql::argText(argv[1])) != upperAscii(rows.wantTable) || plsql::argText(argv[2]) != rows.wantEvent ||
             (!rows.wantOwner.empty() && upperAscii(plsql::argText(argv[0])) != upperAscii(rows.wantOwner))))
            return false;
        rows.owner = plsql::argText(argv[0]);
        rows.table = plsql::argText(argv[1]);
        rows.event = plsql::argText(argv[2]);
        rows.width = static_cast<size_t>(argc - 4);
        return true;
    }
    return rows.width == static_cast<size_t>(argc - 4) && same(rows.table, argv[1]) && same(rows.owner, argv[0]) &&
           same(rows.event, argv[2]);
}

void takeRow(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto* c = static_cast<SandboxConnection*>(sqlite3_user_data(ctx));
    plsql::RowCapture* rows = c->plsqlEngine().rowCapture_;
    if (!rows || argc < 4) return sqlite3_result_int(ctx, 0);  // not the session's DML (TRUNCATE): written as it is
    if (rows->ownWrite) {
        rows->ownWrite = false;
        return sqlite3_result_int(ctx, 0);
    }
    if (!rows->writing && statementRow(*rows, argc, argv)) {
        rows->rowids.push_back(sqlite3_value_int64(argv[3]));
        for (int k = 4; k < argc; ++k) {
            plsql::CapturedValue v;
            v.type = sqlite3_value_type(argv[k]);
            if (v.type == SQLITE_INTEGER) v.i = sqlite3_value_int64(argv[k]);
            else if (v.type == SQLITE_FLOAT) v.d = sqlite3_value_double(argv[k]);
            else if (v.type != SQLITE_NULL) {
                const unsigned char* t = sqlite3_value_text(argv[k]);
                v.at = rows->texts.size();
                v.size = static_cast<size_t>(sqlite3_value_bytes(argv[k]));
                rows->texts.append(reinterpret_cast<const char*>(t), v.size);
            }
            rows->values.push_back(v);
        }
        return sqlite3_result_int(ctx, 1);
    }
    try {
        plsql::cascadedRow(*c, rows, argc, argv);
        sqlite3_result_int(ctx, 0);
    } catch (...) {
        plsql::resultError(ctx);
    }
}

// sbx_rows_wanted(): whether the row about to be written goes to sbx_row. Not the rows the engine
// writes itself (the first row an UPDATE or DELETE of its writes, every row of an INSERT: a foreign
// key inserts none), nor DML outside the session's statements; SQLite then skips building
// sbx_row's arguments.
void rowsWanted(sqlite3_context* ctx, int, sqlite3_value**)
{
    auto* c = static_cast<SandboxConnection*>(sqlite3_user_data(ctx));
    plsql::RowCapture* rows = c->plsqlEngine().rowCapture_;
    bool own = rows && rows->ownWrite;
    if (own && rows->event != "INSERT") rows->ownWrite = false;  // an INSERT's rows are all its own
    sqlite3_result_int(ctx, rows && !own ? 1 : 0);
}

void bindValue(sqlite3_stmt* st, int i, const plsql::PlValue& v)
{
    switch (v.kind()) {
    case plsql::PlValue::Kind::Integer: sqlite3_bind_int64(st, i, v.asInteger()); break;
    case plsql::PlValue::Kind::Number: sqlite3_bind_double(st, i, v.asDouble()); break;
    case plsql::PlValue::Kind::Text:
    case plsql::PlValue::Kind::Date:
        sqlite3_bind_text64(st, i, v.rawText().data(), v.rawText().size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    case plsql::PlValue::Kind::Boolean: sqlite3_bind_int(st, i, v.asBool() ? 1 : 0); break;
    default: sqlite3_bind_null(st, i); break;
    }
}

// " RETURNING ..." of the statement SQLite ran, for the one-row statements to give back the same.
std::string returningClause(const std::string& sql)
{
    std::vector<Token> t = tokenize(sql).tokens;
    int depth = 0;
    for (const Token& tk : t) {
        if (tk.sym("(")) ++depth;
        else if (tk.sym(")")) --depth;
        else if (depth == 0 && tk.is("RETURNING")) return std::string(" ").append(sql, tk.begin, std::string::npos);
    }
    return {};
}

// The statement that writes a row (`count` rows for an INSERT): its parameters are the :NEW values,
// then the rowid.
std::string writeSql(const plsql::RowCapture& rows, const std::vector<std::string>& cols, const std::string& returning,
                     size_t count = 1)
{
    std::string target = quoteSqlName(rows.owner) + "." + quoteSqlName(rows.table);
    std::string sql;
    if (rows.event == "INSERT") {
        std::string names, values;
        for (size_t k = 0; k < cols.size(); ++k) names += (k ? ", " : "") + quoteSqlName(cols[k]);
        for (size_t r = 0, i = 1; r < count; ++r) {
            values += r ? ", (" : "(";
            for (size_t k = 0; k < cols.size(); ++k) values += (k ? ", ?" : "?") + std::to_string(i++);
            values += ")";
        }
        sql = "INSERT INTO " + target + " (" + names + ") VALUES " + values;
    } else if (rows.event == "UPDATE") {
        std::string set;
        for (size_t k = 0; k < cols.size(); ++k) set += (k ? ", " : "") + quoteSqlName(cols[k]) + " = ?" + std::to_string(k + 1);
        sql = "UPDATE " + target + " SET " + set + " WHERE rowid = ?" + std::to_string(cols.size() + 1);
    } else {
        sql = "DELETE FROM " + target + " WHERE rowid = ?1";
    }
    return sql + returning;
}

plsql::PlValue value(const plsql::RowCapture& rows, size_t k)
{
    const plsql::CapturedValue& v = rows.values[k];
    switch (v.type) {
    case SQLITE_INTEGER: return plsql::PlValue::integer(v.i);
    case SQLITE_FLOAT: return plsql::PlValue::number(v.d);
    case SQLITE_NULL: return {};
    default: return plsql::fromSqliteText(rows.texts.substr(v.at, v.size));
    }
}

struct Finalize {
    sqlite3_stmt* st = nullptr;
    ~Finalize() { sqlite3_finalize(st); }
};

// Rows an INSERT writes together: when its table has no AFTER row triggers and its BEFORE ones
// only compute (no SQL, no calls), writing the rows by the batch cannot be told from one by one.
constexpr size_t kBatchRows = 64;

}  // namespace

void registerRowCapture(SandboxConnection& c)
{
    sqlite3_create_function_v2(c.db(), "sbx_row", -1, SQLITE_UTF8, &c, takeRow, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(c.db(), "sbx_rows_wanted", 0, SQLITE_UTF8, &c, rowsWanted, nullptr, nullptr, nullptr);
}

RowDml::RowDml(SandboxConnection& c, const std::string& sql) : c_(c), rows_(std::make_unique<plsql::RowCapture>())
{
    std::vector<Token> t = tokenize(sql).tokens;
    if (!dmlTarget(t, "", rows_->wantOwner, rows_->wantTable, rows_->wantEvent)) rows_->wantTable.clear();
    plsql::Engine& e = c_.plsqlEngine();
    saved_ = e.rowCapture_;
    e.rowCapture_ = rows_.get();
}

RowDml::~RowDml() { c_.plsqlEngine().rowCapture_ = saved_; }

long long RowDml::finish(const PreparedSql& p, long long sqliteRows, const std::function<void(sqlite3_stmt*)>& returned,
                         const std::function<OracleError(int, sqlite3_stmt*)>& failed)
{
    long long n = sqliteRows;
    if (!rows_->event.empty()) n = run(p, returned, failed);
    else if (rows_->viewRows) n = rows_->viewRows;  // SQLite counts no rows for INSTEAD OF triggers
    plsql::fireCascadedAfter(c_, *rows_);
    return n;
}

long long RowDml::run(const PreparedSql& p, const std::function<void(sqlite3_stmt*)>& returned,
                      const std::function<OracleError(int, sqlite3_stmt*)>& failed)
{
    plsql::Engine& e = c_.plsqlEngine();
    plsql::RowCapture& rows = *rows_;
    rows.writing = true;  // the rows written now are written, not handed over
    std::vector<std::string> cols = tableColumnNames(c_.db(), rows.owner, rows.table);
    bool hasNew = rows.event != "DELETE", hasOld = rows.event != "INSERT";
    if (cols.size() * ((hasNew ? 1 : 0) + (hasOld ? 1 : 0)) != rows.width)
        throw OracleError::ora(4098, "trigger on " + rows.owner + "." + rows.table + " is invalid and failed re-validation");
    for (std::string& col : cols) col = upperAscii(col);
    std::vector<std::string> updated;
    // a MERGE's step: the columns its own UPDATE sets
    if (rows.event == "UPDATE") updated = updatedColumns(p.tokens.tokens[0].is("MERGE") ? tokenize(p.translation.sql).tokens : p.tokens.tokens);
    auto before = e.tableTriggers(rows.owner, rows.table, rows.event, "BEFORE", true, updated);
    auto after = e.tableTriggers(rows.owner, rows.table, rows.event, "AFTER", true, updated);
    std::string sql = writeSql(rows, cols, returned ? returningClause(p.translation.sql) : std::string());
    Finalize write;
    if (sqlite3_prepare_v2(c_.db(), sql.c_str(), -1, &write.st, nullptr) != SQLITE_OK)
        throw failed(sqlite3_errcode(c_.db()), nullptr);
    size_t n = cols.size();
    // one :NEW and one :OLD record for all the rows, so the triggers' scopes are made once
    plsql::TriggerRow row;
    row.event = rows.event;
    row.updated = &updated;
    row.newRow = std::make_shared<plsql::Record>();
    row.newRow->names = cols;
    row.newRow->values.resize(n);
    row.oldRow = std::make_shared<plsql::Record>(*row.newRow);
    auto scopes = [&](const std::vector<plsql::LoadedTrigger>& triggers) {
        std::vector<plsql::TriggerScope> out;
        for (const plsql::LoadedTrigger& t : triggers) out.push_back(e.triggerScope(t, row));
        return out;
    };
    std::vector<plsql::TriggerScope> beforeScopes = scopes(before), afterScopes = scopes(after);
    auto fire = [&](const std::vector<plsql::LoadedTrigger>& triggers, std::vector<plsql::TriggerScope>& scope) {
        for (size_t k = 0; k < triggers.size(); ++k) {
            try {
                e.runTrigger(triggers[k], row, scope[k]);
            } catch (const plsql::PlError& err) {
                throw OracleError(err.code, err.message + err.stack, 0);  // the statement as a whole failed
            }
        }
    };
    std::vector<plsql::PlValue>& newValues = row.newRow->values;
    std::vector<plsql::PlValue>& oldValues = row.oldRow->values;
    auto step = [&](sqlite3_stmt* st) {
        int rc;
        rows.ownWrite = true;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            if (returned) returned(st);
        rows.ownWrite = false;
        if (rc != SQLITE_DONE) throw failed(rc, st);
    };
    // the rows of a batch wait in `pending`; written one by one at the end, or when a trigger fails
    // (so that an earlier row's error comes first, as it would)
    bool batch = rows.event == "INSERT" && after.empty() && rows.rowids.size() >= kBatchRows && plsql::onlyComputes(before);
    Finalize batchWrite;
    if (batch && sqlite3_prepare_v2(c_.db(), writeSql(rows, cols, returned ? returningClause(p.translation.sql) : std::string(), kBatchRows).c_str(),
                                    -1, &batchWrite.st, nullptr) != SQLITE_OK)
        batch = false;
    std::vector<plsql::PlValue> pending;
    auto writePending = [&] {
        for (size_t at = 0; at < pending.size(); at += n) {
            sqlite3_reset(write.st);
            for (size_t k = 0; k < n; ++k) bindValue(write.st, static_cast<int>(k + 1), pending[at + k]);
            step(write.st);
        }
        pending.clear();
    };
    for (size_t r = 0; r < rows.rowids.size(); ++r) {
        if ((r & 1023) == 0) c_.checkCancel();
        size_t at = r * rows.width;
        for (size_t k = 0; k < n && hasNew; ++k) newValues[k] = value(rows, at + k);
        for (size_t k = 0; k < n && hasOld; ++k) oldValues[k] = value(rows, at + (hasNew ? n : 0) + k);
        if (batch) {
            try {
                fire(before, beforeScopes);
            } catch (...) {
                writePending();
                throw;
            }
            std::move(newValues.begin(), newValues.end(), std::back_inserter(pending));
            if (pending.size() < kBatchRows * n) continue;
            sqlite3_reset(batchWrite.st);
            for (size_t k = 0; k < pending.size(); ++k) bindValue(batchWrite.st, static_cast<int>(k + 1), pending[k]);
            step(batchWrite.st);
            pending.clear();
            continue;
        }
        fire(before, beforeScopes);
        sqlite3_reset(write.st);
        int i = 1;
        if (hasNew)
            for (const plsql::PlValue& v : newValues) bindValue(write.st, i++, v);
        if (hasOld) sqlite3_bind_int64(write.st, i, rows.rowids[r]);
        step(write.st);
        plsql::fireCascadedAfter(c_, rows);
        fire(after, afterScopes);
    }
    writePending();
    return static_cast<long long>(rows.rowids.size());
}

}  // namespace tvx::oracle::sandbox
