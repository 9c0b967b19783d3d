// Triggers. The catalog main.sbx_triggers lists every trigger with its table, kind and status.
// A table with enabled row triggers gets one SQLite trigger per event that hands each row a DML
// statement would write to the engine and drops it; the engine then writes the rows itself, one
// by one, between the BEFORE and AFTER row triggers (row_dml.cpp). INSTEAD OF triggers on views
// are SQLite INSTEAD OF triggers that call back into the engine. Statement triggers fire around
// the DML statement itself.
#include <sqlite3.h>

#include <array>

#include "oracle/drivers/sandbox/catalog/catalog.h"
#include "oracle/drivers/sandbox/catalog/column_types.h"
#include "oracle/drivers/sandbox/catalog/constraint_catalog.h"
#include "oracle/drivers/sandbox/plsql.h"
#include "oracle/drivers/sandbox/plsql/parser.h"
#include "oracle/drivers/sandbox/plsql/row_capture.h"
#include "oracle/drivers/sandbox/plsql/sqlite_values.h"

namespace tvx::oracle::sandbox {

namespace {

const char* const kTriggerCatalog =
    "CREATE TABLE IF NOT EXISTS main.sbx_triggers(owner TEXT, trigger_name TEXT, trigger_type TEXT, "
    "triggering_event TEXT, table_owner TEXT, base_object_type TEXT, table_name TEXT, referencing_names TEXT, "
    "when_clause TEXT, status TEXT, seq INTEGER, PRIMARY KEY(owner, trigger_name))";

std::string quoted(const std::string& s) { return quoteSqlName(s); }

bool isView(sqlite3* db, const std::string& owner, const std::string& name)
{
    sqlite3_stmt* st = nullptr;
    std::string sql = "SELECT 1 FROM " + quoted(owner) + ".sqlite_master WHERE type = 'view' AND name = ?1";
    bool view = false;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        view = sqlite3_step(st) == SQLITE_ROW;
    }
    sqlite3_finalize(st);
    return view;
}

std::vector<std::vector<std::string>> selectRows(sqlite3* db, const char* sql, std::initializer_list<std::string> args)
{
    std::vector<std::vector<std::string>> out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return out;
    }
    int i = 1;
    for (const std::string& a : args) sqlite3_bind_text(st, i++, a.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int k = 0; k < sqlite3_column_count(st); ++k) {
            const unsigned char* v = sqlite3_column_text(st, k);
            row.emplace_back(v ? reinterpret_cast<const char*>(v) : "");
        }
        out.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return out;
}

void execArgs(SandboxConnection& c, const char* sql, std::initializer_list<std::string> args) { selectRows(c.db(), sql, args); }

std::unique_ptr<plsql::Unit> parsedTrigger(const std::string& source)
{
    try {
        return plsql::parseUnit("TRIGGER", source);
    } catch (const plsql::ParseError&) {
        return nullptr;
    }
}

// A trigger whose body does not parse, read with an empty body: its table and events still go into
// the catalog, so DML on the table fails as on Oracle.
std::unique_ptr<plsql::Unit> parsedHeader(const std::string& source)
{
    int depth = 0;
    for (const Token& t : tokenize(source).tokens) {
        if (t.sym("(")) ++depth;
        else if (t.sym(")")) --depth;
        else if (depth == 0 && (t.is("DECLARE") || t.is("BEGIN"))) return parsedTrigger(source.substr(0, t.begin) + "BEGIN NULL; END;");
        else if (depth == 0 && t.is("COMPOUND"))
            return parsedTrigger(source.substr(0, t.begin) + "COMPOUND TRIGGER AFTER STATEMENT IS BEGIN NULL; END AFTER STATEMENT; END;");
    }
    return nullptr;
}

std::string source(SandboxConnection& c, const std::string& owner, const std::string& name)
{
    std::string text;
    for (auto& row : selectRows(c.db(), "SELECT text FROM main.sbx_source WHERE owner = ?1 AND name = ?2 AND type = 'TRIGGER' ORDER BY line",
                                {owner, name}))
        text += row[0];
    return text;
}

// The INSTEAD OF trigger `name` on a view: a SQLite INSTEAD OF trigger per event calling the engine.
void installInsteadOf(SandboxConnection& c, const std::string& owner, const std::string& name, const plsql::TriggerInfo& tr,
                      const std::string& viewOwner)
{
    std::vector<std::string> cols = tableColumnNames(c.db(), viewOwner, tr.table);
    if (cols.empty()) return;
    for (const std::string& ev : tr.events) {
        std::string values = quoteSqlText(owner) + ", " + quoteSqlText(name) + ", '" + ev + "', " + std::to_string(cols.size());
        for (const char* which : {"new", "old"}) {
            bool has = (std::string(which) == "new") ? ev != "DELETE" : ev != "INSERT";
            for (const std::string& col : cols) values += ", " + (has ? std::string(which) + "." + quoted(col) : std::string("NULL"));
        }
        c.exec("CREATE TRIGGER " + quoted(viewOwner) + "." + quoted("sbx$trg$" + name + "$" + ev) + " INSTEAD OF " + ev + " ON " +
               quoted(tr.table) + " FOR EACH ROW BEGIN SELECT sbx_fire_trigger(" + values + "); END");
    }
}

// new.column as the column will keep it (NUMBER(p, s) rounded, DATE text read), for :NEW to show.
std::string storedNew(const std::string& column, const std::string& declaredType)
{
    std::string c = quoted(column), n = "new." + c;
    ValueFix fix = valueFixFor(declaredType, column);
    if (fix.when.empty()) return n;
    std::string set;
    for (size_t at = 0, k; at < fix.set.size(); at = k + c.size()) {
        k = fix.set.find(c, at);
        set += fix.set.substr(at, k == std::string::npos ? std::string::npos : k - at);
        if (k == std::string::npos) break;
        set += n;
    }
    return "CASE WHEN " + fix.when + " THEN " + set + " ELSE " + n + " END";
}

// The SQLite trigger that hands the rows of `event` on owner.table to the engine (sbx_row).
void installRowCapture(SandboxConnection& c, const std::string& owner, const std::string& table, const std::string& event)
{
    auto cols = selectRows(c.db(), "SELECT name, type FROM pragma_table_info(?1, ?2)", {table, owner});
    if (cols.empty()) return;
    std::string args = quoteSqlText(owner) + ", " + quoteSqlText(table) + ", '" + event + "', " +
                       (event == "INSERT" ? std::string("NULL") : std::string("old.rowid"));
    if (event != "DELETE")
        for (const auto& col : cols) args += ", " + storedNew(col[0], col[1]);
    if (event != "INSERT")
        for (const auto& col : cols) args += ", old." + quoted(col[0]);
    c.exec("CREATE TRIGGER " + quoted(owner) + "." + quoted("sbx$rows$" + table + "$" + event) + " BEFORE " + event + " ON " +
           quoted(table) + " FOR EACH ROW WHEN sbx_rows_wanted() AND sbx_row(" + args + ") BEGIN SELECT RAISE(IGNORE); END");
}

// sbx_fire_trigger(owner, name, event, column count, new values..., old values...): an INSTEAD OF trigger's row
void fireInsteadOf(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto* c = static_cast<SandboxConnection*>(sqlite3_user_data(ctx));
    plsql::Engine& e = c->plsqlEngine();
    try {
        std::string owner = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        std::string name = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
        plsql::TriggerRow row;
        row.event = reinterpret_cast<const char*>(sqlite3_value_text(argv[2]));
        int n = sqlite3_value_int(argv[3]);
        if (argc != 4 + 2 * n) throw OracleError::ora(6550, "PLS-00306: wrong number of trigger values");
        auto unit = e.loadUnit(owner, name, "TRIGGER");
        if (!unit) return sqlite3_result_null(ctx);
        std::string viewOwner = upperAscii(unit->trigger.tableOwner.empty() ? owner : unit->trigger.tableOwner);
        std::vector<std::string> cols = tableColumnNames(c->db(), viewOwner, unit->trigger.table);
        cols.resize(static_cast<size_t>(n));
        row.newRow = std::make_shared<plsql::Record>();
        row.oldRow = std::make_shared<plsql::Record>();
        for (int k = 0; k < n; ++k) {
            std::string col = upperAscii(cols[static_cast<size_t>(k)]);
            row.newRow->names.push_back(col);
            row.newRow->values.push_back(plsql::fromSqlite(argv[4 + k]));
            row.oldRow->names.push_back(col);
            row.oldRow->values.push_back(plsql::fromSqlite(argv[4 + n + k]));
        }
        if (e.rowCapture_ && !e.rowCapture_->writing) ++e.rowCapture_->viewRows;  // Oracle counts the view's rows
        plsql::InsideSql inside(e);  // the trigger's own statements hand no rows to the statement on the view
        e.fireTrigger(owner, name, row);
        sqlite3_result_null(ctx);
    } catch (...) {
        plsql::resultError(ctx);
    }
}

std::string eventsText(const plsql::TriggerInfo& tr)
{
    std::string s;
    for (const std::string& ev : tr.events) s += (s.empty() ? "" : " OR ") + ev;
    return s;
}

// A trigger on DDL events: no table, nothing for SQLite to do.
void recordSystemTrigger(SandboxConnection& c, const std::string& owner, const std::string& name, const plsql::Unit& u,
                         const std::string& seq)
{
    const plsql::TriggerInfo& tr = u.trigger;
    std::string schema = tr.baseObject == "DATABASE" ? "SYS" : tr.tableOwner.empty() ? owner : upperAscii(tr.tableOwner);
    std::string when = tr.when ? u.text.substr(tr.whenBegin, tr.whenEnd - tr.whenBegin) : std::string();
    execArgs(c,
             "INSERT OR REPLACE INTO main.sbx_triggers VALUES (?1, ?2, ?3, ?4, ?5, ?6, NULL, ?7, NULLIF(?8, ''), ?10, "
             "COALESCE(NULLIF(?9, '') + 0, (SELECT COALESCE(MAX(seq), 0) + 1 FROM main.sbx_triggers)))",
             {owner, name, tr.timing + " EVENT", eventsText(tr), schema, tr.baseObject, "REFERENCING NEW AS NEW OLD AS OLD", when, seq,
              tr.disabled ? "DISABLED" : "ENABLED"});
}

}  // namespace

std::vector<std::string> tableColumnNames(sqlite3* db, const std::string& owner, const std::string& table)
{
    std::vector<std::string> cols;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1, ?2)", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, owner.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) cols.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return cols;
}

void createTriggerCatalog(sqlite3* db) { execOrThrow(db, kTriggerCatalog); }

void registerTriggerFunctions(SandboxConnection& c)
{
    sqlite3_create_function_v2(c.db(), "sbx_fire_trigger", -1, SQLITE_UTF8, &c, fireInsteadOf, nullptr, nullptr, nullptr);
    registerRowCapture(c);
}

// The SQLite triggers that stand for the enabled triggers of owner.table, made anew.
void refreshTriggerHooks(SandboxConnection& c, const std::string& owner, const std::string& table)
{
    std::string list = "SELECT name FROM " + quoted(owner) +
                       ".sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 AND (name LIKE 'sbx$trg$%' OR name LIKE 'sbx$rows$%')";
    for (auto& row : selectRows(c.db(), list.c_str(), {table})) c.exec("DROP TRIGGER IF EXISTS " + quoted(owner) + "." + quoted(row[0]));
    std::set<std::string> rowEvents;
    for (auto& row : selectRows(c.db(),
                                "SELECT owner, trigger_name FROM main.sbx_triggers WHERE table_owner = ?1 AND table_name = ?2 "
                                "AND status = 'ENABLED' ORDER BY seq",
                                {owner, table})) {
        auto u = parsedTrigger(source(c, row[0], row[1]));
        if (!u) continue;
        const plsql::TriggerInfo& tr = u->trigger;
        if (tr.timing == "INSTEAD OF" || tr.sections.count("INSTEAD OF EACH ROW")) installInsteadOf(c, row[0], row[1], tr, owner);
        else if (tr.forEachRow || tr.sections.count("BEFORE EACH ROW") || tr.sections.count("AFTER EACH ROW"))
            rowEvents.insert(tr.events.begin(), tr.events.end());
    }
    if (isView(c.db(), owner, table)) return;
    for (const std::string& ev : rowEvents) installRowCapture(c, owner, table, ev);
}

void recordTrigger(SandboxConnection& c, const std::string& owner, const std::string& name, const std::string& text)
{
    auto old = selectRows(c.db(), "SELECT table_owner, table_name, seq FROM main.sbx_triggers WHERE owner = ?1 AND trigger_name = ?2",
                          {owner, name});
    auto u = parsedTrigger(text);
    if (!u) u = parsedHeader(text);
    if (!u) {
        forgetTrigger(c, owner, name);
        return;
    }
    const plsql::TriggerInfo& tr = u->trigger;
    if (!tr.baseObject.empty()) {
        recordSystemTrigger(c, owner, name, *u, old.empty() ? std::string() : old[0][2]);
        if (!old.empty() && !old[0][1].empty()) refreshTriggerHooks(c, old[0][0], old[0][1]);
        return;
    }
    std::string tableOwner = tr.tableOwner.empty() ? owner : upperAscii(tr.tableOwner);
    std::string type = tr.compound ? "COMPOUND" : tr.timing == "INSTEAD OF" ? "INSTEAD OF" : tr.timing + (tr.forEachRow ? " EACH ROW" : " STATEMENT");
    std::string referencing = "REFERENCING NEW AS " + tr.newName + " OLD AS " + tr.oldName;
    std::string when = tr.when ? u->text.substr(tr.whenBegin, tr.whenEnd - tr.whenBegin) : std::string();
    // the firing order: creation, or right after the triggers it FOLLOWS
    std::string seq = old.empty() ? std::string() : old[0][2];
    for (const std::string& other : tr.follows)
        for (auto& row : selectRows(c.db(), "SELECT seq + 0.5 FROM main.sbx_triggers WHERE trigger_name = ?1 AND table_name = ?2",
                                    {upperAscii(other), tr.table}))
            if (seq.empty() || std::stod(row[0]) > std::stod(seq)) seq = row[0];
    execArgs(c,
             "INSERT OR REPLACE INTO main.sbx_triggers VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, NULLIF(?9, ''), ?11, "
             "COALESCE(NULLIF(?10, '') + 0, (SELECT COALESCE(MAX(seq), 0) + 1 FROM main.sbx_triggers)))",
             {owner, name, type, eventsText(tr), tableOwner, isView(c.db(), tableOwner, tr.table) ? "VIEW" : "TABLE", tr.table,
              referencing, when, seq, tr.disabled ? "DISABLED" : "ENABLED"});
    if (!old.empty() && (old[0][0] != tableOwner || old[0][1] != tr.table)) refreshTriggerHooks(c, old[0][0], old[0][1]);
    refreshTriggerHooks(c, tableOwner, tr.table);
}

void forgetTrigger(SandboxConnection& c, const std::string& owner, const std::string& name)
{
    auto old = selectRows(c.db(), "SELECT table_owner, table_name FROM main.sbx_triggers WHERE owner = ?1 AND trigger_name = ?2",
                          {owner, name});
    execArgs(c, "DELETE FROM main.sbx_triggers WHERE owner = ?1 AND trigger_name = ?2", {owner, name});
    if (!old.empty()) refreshTriggerHooks(c, old[0][0], old[0][1]);
}

void setTriggerEnabled(SandboxConnection& c, const std::string& owner, const std::string& name, bool enabled)
{
    execArgs(c, "UPDATE main.sbx_triggers SET status = ?3 WHERE owner = ?1 AND trigger_name = ?2",
             {owner, name, enabled ? "ENABLED" : "DISABLED"});
    auto t = selectRows(c.db(), "SELECT table_owner, table_name FROM main.sbx_triggers WHERE owner = ?1 AND trigger_name = ?2",
                        {owner, name});
    if (!t.empty()) refreshTriggerHooks(c, t[0][0], t[0][1]);
}

void setTableTriggersEnabled(SandboxConnection& c, const std::string& owner, const std::string& table, bool enabled)
{
    execArgs(c, "UPDATE main.sbx_triggers SET status = ?3 WHERE table_owner = ?1 AND table_name = ?2",
             {owner, table, enabled ? "ENABLED" : "DISABLED"});
    refreshTriggerHooks(c, owner, table);
    c.plsqlEngine().forgetTriggerCount();
}

// DROP TABLE drops its triggers with it.
void dropTableTriggers(SandboxConnection& c, const std::string& owner, const std::string& table)
{
    auto triggers = selectRows(c.db(), "SELECT owner, trigger_name FROM main.sbx_triggers WHERE table_owner = ?1 AND table_name = ?2",
                               {owner, table});
    for (auto& t : triggers) {
        for (const char* sql : {"DELETE FROM main.sbx_objects WHERE owner = ?1 AND object_name = ?2 AND object_type = 'TRIGGER'",
                                "DELETE FROM main.sbx_source WHERE owner = ?1 AND name = ?2 AND type = 'TRIGGER'",
                                "DELETE FROM main.sbx_errors WHERE owner = ?1 AND name = ?2 AND type = 'TRIGGER'",
                                "DELETE FROM main.sbx_triggers WHERE owner = ?1 AND trigger_name = ?2"})
            execArgs(c, sql, {t[0], t[1]});
        c.plsqlEngine().forgetUnit(t[0], t[1]);
        c.plsqlEngine().forgetTriggerCount();
    }
}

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

void fireStatementTriggers(SandboxConnection& c, const std::vector<Token>& tokens, const std::string& timing)
{
    std::string owner, table, event;
    if (!dmlTarget(tokens, c.user(), owner, table, event)) return;
    plsql::Engine& e = c.plsqlEngine();
    if (timing == "BEFORE") plsql::endCompoundStatements(e);  // what an earlier statement here left, failing
    std::vector<std::string> updated;
    if (event == "UPDATE") updated = updatedColumns(tokens);
    for (const plsql::LoadedTrigger& t : e.tableTriggers(owner, table, event, timing, false, updated)) {
        plsql::TriggerRow none;
        none.event = event;
        none.updated = &updated;
        try {
            e.runTrigger(t, none);
        } catch (const plsql::PlError& err) {
            throw OracleError(err.code, err.message + err.stack);
        }
    }
    if (timing == "AFTER") plsql::endCompoundStatements(e);
}

// The columns an UPDATE statement sets: SET a = .., (b, c) = (..), t.d = ..
std::vector<std::string> updatedColumns(const std::vector<Token>& t)
{
    std::vector<std::string> cols;
    size_t k = 0;
    int depth = 0;
    for (; k < t.size(); ++k) {
        if (t[k].sym("(")) ++depth;
        else if (t[k].sym(")")) --depth;
        else if (depth == 0 && t[k].is("SET")) break;
    }
    bool itemStart = true;
    for (++k; k < t.size() && t[k].kind != TokenKind::End; ++k) {
        const Token& tk = t[k];
        if (tk.sym("(")) {
            if (itemStart) {
                for (++k; k < t.size() && !t[k].sym(")"); ++k)
                    if ((t[k].kind == TokenKind::Word || t[k].kind == TokenKind::QuotedName) && !t[k + 1].sym("."))
                        cols.push_back(t[k].text);
                itemStart = false;
                continue;
            }
            ++depth;
        } else if (tk.sym(")")) {
            --depth;
        } else if (depth == 0 && (tk.is("WHERE") || tk.is("RETURNING") || tk.is("RETURN") || tk.is("LOG"))) {
            break;
        } else if (depth == 0 && tk.sym(",")) {
            itemStart = true;
            continue;
        } else if (itemStart && (tk.kind == TokenKind::Word || tk.kind == TokenKind::QuotedName) && !t[k + 1].sym(".")) {
            cols.push_back(tk.text);
            itemStart = false;
        }
    }
    return cols;
}

bool triggersExist(SandboxConnection& c) { return c.plsqlEngine().anyTriggers(); }

bool insideSqlCallback(SandboxConnection& c) { return c.plsqlEngine().sqlCallbackDepth_ > 0; }

}  // namespace tvx::oracle::sandbox

namespace tvx::oracle::sandbox::plsql {

void Engine::fireTrigger(const std::string& owner, const std::string& name, TriggerRow& row)
{
    LoadedTrigger t{owner, name, loadUnit(owner, name, "TRIGGER"), "INSTEAD OF EACH ROW"};  // the section, when compound
    if (t.unit) runTrigger(t, row);
}

void Engine::runTrigger(const LoadedTrigger& t, TriggerRow& row)
{
    TriggerScope scope = triggerScope(t, row);
    runTrigger(t, row, scope);
}

// The names a trigger's body sees besides its own: INSERTING, UPDATING, DELETING and, for a
// row trigger, :NEW and :OLD as records (row.newRow, row.oldRow: kept for every row of a statement).
TriggerScope Engine::triggerScope(const LoadedTrigger& t, TriggerRow& row)
{
    const TriggerInfo& tr = t.unit->trigger;
    row.newName = tr.newName;
    row.oldName = tr.oldName;
    row.table = (tr.tableOwner.empty() ? t.owner : upperAscii(tr.tableOwner)) + "." + tr.table;
    TriggerScope out;
    out.label = t.owner + "." + t.name;
    out.scope = std::make_unique<Scope>();
    auto flag = [&](const char* n, bool v) {
        Entry en;
        en.var.value = PlValue::boolean(v);
        en.var.constant = true;
        out.scope->names[n] = std::move(en);
    };
    flag("INSERTING", row.event == "INSERT");
    flag("UPDATING", row.event == "UPDATE");
    flag("DELETING", row.event == "DELETE");
    if (tr.compound) out.scope->parent = compoundState(*this, t);
    if (row.newRow) {
        Entry n, o;
        n.var.value = PlValue::record(row.newRow);
        o.var.value = PlValue::record(row.oldRow);
        out.scope->names[tr.newName] = std::move(n);
        out.scope->names[tr.oldName] = std::move(o);
    }
    return out;
}

void Engine::runTrigger(const LoadedTrigger& t, TriggerRow& row, TriggerScope& scope)
{
    const TriggerInfo& tr = t.unit->trigger;
    Frame f;
    f.unit = t.unit;
    f.label = scope.label;
    f.scope = scope.scope.get();
    f.trigger = &row;
    try {
        FrameGuard g(*this, f);
        if (tr.when && !truth(*tr.when)) return;
        const Block* body = t.unit->block.get();
        if (tr.compound) {
            auto section = tr.sections.find(t.section);
            if (section == tr.sections.end()) return;
            body = section->second.get();
        }
        runBlockNode(*body, scope.scope.get());
    } catch (PlError& e) {
        e.stack += "\nORA-04088: error during execution of trigger '" + scope.label + "'";
        e.located = false;
        throw;
    }
}

// INSERTING, UPDATING, DELETING and UPDATING('COL'): what the innermost trigger firing runs
// for; FALSE outside any trigger.
std::optional<PlValue> Engine::triggerPredicate(const NamePart& call)
{
    if (call.call && (call.name != "UPDATING" || call.args.size() != 1)) return std::nullopt;
    for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
        TriggerRow* tr = (*it)->trigger;
        if (!tr) continue;
        if (!call.call) return PlValue::boolean(call.name == (tr->event == "INSERT" ? "INSERTING" : tr->event == "UPDATE" ? "UPDATING" : "DELETING"));
        if (tr->event != "UPDATE" || !tr->updated) return PlValue::boolean(false);
        std::string col = upperAscii(eval(*call.args[0].value).asText());
        for (const std::string& c : *tr->updated)
            if (upperAscii(c) == col) return PlValue::boolean(true);
        return PlValue::boolean(false);
    }
    return PlValue::boolean(false);
}

// The enabled triggers of owner.table for `event` at `timing`, row or statement level, in the
// order they were created. UPDATE OF triggers only when the statement sets one of their columns.
std::vector<LoadedTrigger> Engine::tableTriggers(const std::string& owner, const std::string& table, const std::string& event,
                                                 const std::string& timing, bool rowLevel, const std::vector<std::string>& updated)
{
    std::vector<LoadedTrigger> out;
    if (!anyTriggers()) return out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c_.db(),
                           "SELECT owner, trigger_name, triggering_event FROM main.sbx_triggers WHERE table_owner = ?1 AND "
                           "table_name = ?2 AND status = 'ENABLED' ORDER BY seq, rowid",
                           -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return out;
    }
    sqlite3_bind_text(st, 1, owner.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, table.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::array<std::string, 3>> all;
    while (sqlite3_step(st) == SQLITE_ROW)
        all.push_back({argText(sqlite3_column_value(st, 0)), argText(sqlite3_column_value(st, 1)), argText(sqlite3_column_value(st, 2))});
    sqlite3_finalize(st);
    for (const auto& [o, n, events] : all) {
        std::shared_ptr<const Unit> u;
        try {
            u = loadUnit(o, n, "TRIGGER");
        } catch (const PlError&) {
            // a trigger that did not compile: the statement it would fire for fails
            if (events.find(event) != std::string::npos)
                throw OracleError::ora(4098, "trigger '" + o + "." + n + "' is invalid and failed re-validation");
            continue;
        }
        if (!u) continue;
        const TriggerInfo& tr = u->trigger;
        std::string section = timing + (rowLevel ? " EACH ROW" : " STATEMENT");
        if (tr.compound ? !tr.sections.count(section) : tr.forEachRow != rowLevel || tr.timing != timing) continue;
        bool fires = false;
        for (const std::string& ev : tr.events) fires |= ev == event;
        if (fires && event == "UPDATE" && !tr.updateColumns.empty()) {
            fires = false;
            for (const std::string& want : tr.updateColumns)
                for (const std::string& set : updated) fires |= upperAscii(want) == upperAscii(set);
        }
        if (fires) out.push_back(LoadedTrigger{o, n, u, tr.compound ? section : std::string()});
    }
    return out;
}

bool Engine::anyTriggers()
{
    long long version = 0;
    sqlite3_file_control(c_.db(), "main", SQLITE_FCNTL_DATA_VERSION, &version);
    if (version == triggersCheckedAt_ && triggerCount_ >= 0) return triggerCount_ > 0;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(c_.db(), "SELECT count(*) FROM main.sbx_triggers WHERE status = 'ENABLED'", -1, &st, nullptr);
    triggerCount_ = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    triggersCheckedAt_ = version;
    return triggerCount_ > 0;
}

}  // namespace tvx::oracle::sandbox::plsql
