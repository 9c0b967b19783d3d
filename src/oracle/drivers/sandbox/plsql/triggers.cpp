// Triggers. Row triggers become SQLite triggers of the table that call back into the engine with
// the row's :NEW and :OLD values; changes a BEFORE trigger makes to :NEW are written to the row
// by a companion AFTER trigger. Statement triggers fire around the DML statement itself.
#include <sqlite3.h>

#include "oracle/drivers/sandbox/plsql.h"
#include "oracle/drivers/sandbox/plsql/parser.h"
#include "oracle/drivers/sandbox/plsql/runtime.h"
#include "oracle/drivers/sandbox/plsql/sqlite_values.h"

namespace tvx::oracle::sandbox {

namespace {

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

std::string sqliteName(const std::string& owner, const std::string& trigger, const std::string& suffix)
{
    return quoted(owner) + "." + quoted("sbx$trg$" + trigger + "$" + suffix);
}

std::vector<std::string> tableColumns(sqlite3* db, const std::string& owner, const std::string& table)
{
    std::vector<std::string> cols;
    sqlite3_stmt* st = nullptr;
    std::string sql = "SELECT name FROM pragma_table_info(?1, ?2)";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, owner.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) cols.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return cols;
}

bool assignsNew(const plsql::Unit& u)
{
    const auto& t = u.tokens;
    for (size_t k = 0; k + 3 < t.size(); ++k)
        if (t[k].kind == TokenKind::Bind && t[k].text == u.trigger.newName && t[k + 1].sym(".") && t[k + 3].sym(":=")) return true;
    return false;
}

// sbx_fire_trigger(owner, name, event, column count, new values..., old values...)
void fireRowTrigger(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto* c = static_cast<SandboxConnection*>(sqlite3_user_data(ctx));
    plsql::Engine& e = c->plsqlEngine();
    if (e.fixingRow_) return sqlite3_result_null(ctx);
    try {
        std::string owner = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        std::string name = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
        plsql::TriggerRow row;
        row.event = reinterpret_cast<const char*>(sqlite3_value_text(argv[2]));
        int n = sqlite3_value_int(argv[3]);
        if (argc != 4 + 2 * n) throw OracleError::ora(6550, "PLS-00306: wrong number of trigger values");
        auto unit = e.loadUnit(owner, name, "TRIGGER");
        if (!unit) return sqlite3_result_null(ctx);
        std::vector<std::string>& cols = e.triggerColumns_[owner + "." + name];
        if (cols.size() != static_cast<size_t>(n)) {
            cols = tableColumns(c->db(), upperAscii(unit->trigger.tableOwner.empty() ? owner : unit->trigger.tableOwner),
                                unit->trigger.table);
            for (std::string& col : cols) col = upperAscii(col);
            cols.resize(static_cast<size_t>(n));
        }
        row.newRow = std::make_shared<plsql::Record>();
        row.oldRow = std::make_shared<plsql::Record>();
        for (int k = 0; k < n; ++k) {
            row.newRow->names.push_back(cols[static_cast<size_t>(k)]);
            row.newRow->values.push_back(plsql::fromSqlite(argv[4 + k]));
            row.oldRow->names.push_back(cols[static_cast<size_t>(k)]);
            row.oldRow->values.push_back(plsql::fromSqlite(argv[4 + n + k]));
        }
        struct Inside {
            int& d;
            ~Inside() { --d; }
        } inside{++e.sqlCallbackDepth_};
        e.fireTrigger(owner, name, row);
        e.stashedNew_ = row.newRow->values;
        sqlite3_result_null(ctx);
    } catch (const plsql::PlError& err) {
        std::string m = err.message + err.stack;
        sqlite3_result_error(ctx, m.c_str(), -1);
    } catch (const OracleError& err) {
        sqlite3_result_error(ctx, err.message().c_str(), -1);
        if (err.code() == kOraCancelled) sqlite3_result_error_code(ctx, SQLITE_INTERRUPT);
    } catch (const std::exception& err) {
        sqlite3_result_error(ctx, err.what(), -1);
    }
}

// sbx_trigger_new(k): column k of the :NEW row the last BEFORE trigger left; sbx_trigger_fixing(on)
void stashedValue(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* c = static_cast<SandboxConnection*>(sqlite3_user_data(ctx));
    plsql::Engine& e = c->plsqlEngine();
    size_t k = static_cast<size_t>(sqlite3_value_int(argv[0]));
    if (k >= e.stashedNew_.size()) return sqlite3_result_null(ctx);
    if (!plsql::resultToSqlite(ctx, e.stashedNew_[k])) sqlite3_result_null(ctx);
}

void fixing(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* c = static_cast<SandboxConnection*>(sqlite3_user_data(ctx));
    c->plsqlEngine().fixingRow_ = sqlite3_value_int(argv[0]) != 0;
    sqlite3_result_null(ctx);
}

}  // namespace

void registerTriggerFunctions(SandboxConnection& c)
{
    sqlite3_create_function_v2(c.db(), "sbx_fire_trigger", -1, SQLITE_UTF8, &c, fireRowTrigger, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(c.db(), "sbx_trigger_new", 1, SQLITE_UTF8, &c, stashedValue, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(c.db(), "sbx_trigger_fixing", 1, SQLITE_UTF8, &c, fixing, nullptr, nullptr, nullptr);
}

void dropTriggerHooks(SandboxConnection& c, const std::string& owner, const std::string& name)
{
    for (const char* suffix : {"INSERT", "UPDATE", "DELETE", "FIX_INSERT", "FIX_UPDATE"}) {
        std::string sql = "DROP TRIGGER IF EXISTS " + sqliteName(owner, name, suffix);
        sqlite3_exec(c.db(), sql.c_str(), nullptr, nullptr, nullptr);
    }
}

void installTriggerHooks(SandboxConnection& c, const std::string& owner, const std::string& name, const std::string& source)
{
    dropTriggerHooks(c, owner, name);
    std::unique_ptr<plsql::Unit> u;
    try {
        u = plsql::parseUnit("TRIGGER", source);
    } catch (const plsql::ParseError&) {
        return;
    }
    const plsql::TriggerInfo& tr = u->trigger;
    if (!tr.forEachRow && tr.timing != "INSTEAD OF") return;  // statement triggers fire around the statement
    std::string tableOwner = tr.tableOwner.empty() ? owner : tr.tableOwner;
    std::vector<std::string> cols = tableColumns(c.db(), tableOwner, tr.table);
    if (cols.empty()) return;  // nothing of the user's to watch (DUAL, a dictionary view)
    if (tableOwner != owner) throw OracleError::ora(3001, "unimplemented feature: a trigger on a table of another schema");
    bool fix = tr.timing == "BEFORE" && assignsNew(*u);
    for (const std::string& ev : tr.events) {
        std::string values = "'" + owner + "', '" + name + "', '" + ev + "', " + std::to_string(cols.size());
        for (const char* which : {"new", "old"}) {
            bool has = (std::string(which) == "new") ? ev != "DELETE" : ev != "INSERT";
            for (const std::string& col : cols) values += ", " + (has ? std::string(which) + "." + quoted(col) : std::string("NULL"));
        }
        std::string event = ev;
        if (ev == "UPDATE" && !tr.updateColumns.empty()) {
            event += " OF ";
            for (size_t k = 0; k < tr.updateColumns.size(); ++k) event += (k ? ", " : "") + quoted(tr.updateColumns[k]);
        }
        std::string sql = "CREATE TRIGGER " + sqliteName(owner, name, ev) + " " + tr.timing + " " + event + " ON " + quoted(tr.table) +
                          " FOR EACH ROW BEGIN SELECT sbx_fire_trigger(" + values + "); END";
        c.exec(sql);
        if (fix && ev != "DELETE") {
            std::string set;
            for (size_t k = 0; k < cols.size(); ++k) set += (k ? ", " : "") + quoted(cols[k]) + " = sbx_trigger_new(" + std::to_string(k) + ")";
            c.exec("CREATE TRIGGER " + sqliteName(owner, name, "FIX_" + ev) + " AFTER " + ev + " ON " + quoted(tr.table) +
                   " FOR EACH ROW BEGIN SELECT sbx_trigger_fixing(1); UPDATE " + quoted(tr.table) + " SET " + set +
                   " WHERE rowid = new.rowid; SELECT sbx_trigger_fixing(0); END");
        }
    }
}

namespace {

// The table and event of a DML statement's text: INSERT INTO t, UPDATE t, DELETE [FROM] t.
bool dmlTarget(const std::vector<Token>& t, const std::string& user, std::string& owner, std::string& table, std::string& event)
{
    if (t.size() < 3) return false;
    size_t k = 1;
    event = t[0].text;
    if (t[0].is("INSERT")) {
        if (!t[1].is("INTO")) return false;
        k = 2;
    } else if (t[0].is("DELETE")) {
        if (t[1].is("FROM")) k = 2;
    } else if (!t[0].is("UPDATE")) {
        return false;
    }
    if (t[k].kind != TokenKind::Word && t[k].kind != TokenKind::QuotedName) return false;
    owner = user;
    table = t[k].text;
    if (t[k + 1].sym(".")) {
        owner = table;
        table = t[k + 2].text;
    }
    return true;
}

}  // namespace

void fireStatementTriggers(SandboxConnection& c, const std::vector<Token>& tokens, const std::string& timing)
{
    std::string owner, table, event;
    if (!dmlTarget(tokens, c.user(), owner, table, event)) return;
    plsql::Engine& e = c.plsqlEngine();
    for (const auto& [trgOwner, trgName] : e.statementTriggers(owner, table, event, timing)) {
        plsql::TriggerRow none;
        none.event = event;
        try {
            e.fireTrigger(trgOwner, trgName, none);
        } catch (const plsql::PlError& err) {
            throw OracleError(err.code, err.message + err.stack);
        }
    }
}

bool triggersExist(SandboxConnection& c) { return c.plsqlEngine().anyTriggers(); }

// Disabled triggers are listed in a table of the catalog of their own.
void setTriggerEnabled(SandboxConnection& c, const std::string& owner, const std::string& name, bool enabled)
{
    c.exec("CREATE TABLE IF NOT EXISTS main.sbx_disabled_triggers(owner TEXT, name TEXT, PRIMARY KEY(owner, name))");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(c.db(),
                       enabled ? "DELETE FROM main.sbx_disabled_triggers WHERE owner = ?1 AND name = ?2"
                               : "INSERT OR IGNORE INTO main.sbx_disabled_triggers VALUES (?1, ?2)",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, owner.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
}

bool insideSqlCallback(SandboxConnection& c) { return c.plsqlEngine().sqlCallbackDepth_ > 0; }

}  // namespace tvx::oracle::sandbox

namespace tvx::oracle::sandbox::plsql {

void Engine::fireTrigger(const std::string& owner, const std::string& name, TriggerRow& row)
{
    auto unit = loadUnit(owner, name, "TRIGGER");
    if (!unit) return;
    const TriggerInfo& tr = unit->trigger;
    row.newName = tr.newName;
    row.oldName = tr.oldName;
    row.table = (tr.tableOwner.empty() ? owner : tr.tableOwner) + "." + tr.table;
    Scope scope;
    auto flag = [&](const char* n, bool v) {
        Entry en;
        en.var.value = PlValue::boolean(v);
        en.var.constant = true;
        scope.names[n] = std::move(en);
    };
    flag("INSERTING", row.event == "INSERT");
    flag("UPDATING", row.event == "UPDATE");
    flag("DELETING", row.event == "DELETE");
    bool rowLevel = row.newRow != nullptr;
    if (rowLevel) {
        Entry n, o;
        n.var.value = PlValue::record(row.newRow);
        o.var.value = PlValue::record(row.oldRow);
        scope.names[tr.newName] = std::move(n);
        scope.names[tr.oldName] = std::move(o);
    }
    Frame f;
    f.unit = unit;
    f.label = owner + "." + name;
    f.scope = &scope;
    f.trigger = rowLevel ? &row : nullptr;
    try {
        FrameGuard g(*this, f);
        if (tr.when && !truth(*tr.when)) return;
        runBlockNode(*unit->block, &scope);
    } catch (PlError& e) {
        e.stack += "\nORA-04088: error during execution of trigger '" + owner + "." + name + "'";
        e.located = false;
        throw;
    }
}

std::vector<std::pair<std::string, std::string>> Engine::statementTriggers(const std::string& owner, const std::string& table,
                                                                           const std::string& event, const std::string& timing)
{
    std::vector<std::pair<std::string, std::string>> out;
    if (!anyTriggers()) return out;
    sqlite3_stmt* st = nullptr;
    // the table of disabled triggers exists once a trigger was created
    if (sqlite3_prepare_v2(c_.db(), "SELECT owner, object_name FROM main.sbx_objects o WHERE object_type = 'TRIGGER' AND "
                                    "status = 'VALID' AND NOT EXISTS (SELECT 1 FROM main.sbx_disabled_triggers d WHERE "
                                    "d.owner = o.owner AND d.name = o.object_name) ORDER BY created, object_name",
                           -1, &st, nullptr) != SQLITE_OK)
        return out;
    std::vector<std::pair<std::string, std::string>> all;
    while (sqlite3_step(st) == SQLITE_ROW)
        all.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    for (const auto& [o, n] : all) {
        std::shared_ptr<const Unit> u;
        try {
            u = loadUnit(o, n, "TRIGGER");
        } catch (const PlError&) {
            continue;
        }
        if (!u) continue;
        const TriggerInfo& tr = u->trigger;
        if (tr.forEachRow || tr.timing != timing || tr.table != table || (tr.tableOwner.empty() ? o : tr.tableOwner) != owner) continue;
        for (const std::string& ev : tr.events)
            if (ev == event) out.emplace_back(o, n);
    }
    return out;
}

bool Engine::anyTriggers()
{
    long long version = 0;
    sqlite3_file_control(c_.db(), "main", SQLITE_FCNTL_DATA_VERSION, &version);
    if (version == triggersCheckedAt_ && triggerCount_ >= 0) return triggerCount_ > 0;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(c_.db(), "SELECT count(*) FROM main.sbx_objects WHERE object_type = 'TRIGGER'", -1, &st, nullptr);
    triggerCount_ = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    triggersCheckedAt_ = version;
    return triggerCount_ > 0;
}

}  // namespace tvx::oracle::sandbox::plsql
