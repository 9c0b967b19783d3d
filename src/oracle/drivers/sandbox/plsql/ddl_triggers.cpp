// Triggers on DDL events: BEFORE / AFTER CREATE, ALTER, DROP ... or DDL, ON [schema.]SCHEMA (for
// statements its user runs) or ON DATABASE (for everyone's). They fire around the statement,
// not for the statements their own bodies run; an error in one stops a statement not yet run.
#include <sqlite3.h>

#include <set>

#include "oracle/drivers/sandbox/plsql.h"
#include "oracle/drivers/sandbox/plsql/runtime.h"
#include "oracle/drivers/sandbox/plsql/sqlite_values.h"

namespace tvx::oracle::sandbox {
namespace {

bool isDdlAction(Action a)
{
    static const std::set<Action> ddl = {
        Action::Ddl,       Action::CreateUnit, Action::DropUnit,   Action::CreateSequence, Action::AlterSequence, Action::DropSequence,
        Action::CreateSynonym, Action::DropSynonym, Action::Comment, Action::Grant, Action::Revoke, Action::Truncate,
        Action::AlterTable, Action::CreateUser, Action::AlterUser, Action::DropUser, Action::CreateContext, Action::DropContext};
    return ddl.count(a) > 0;
}

bool isName(const Token& t) { return t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName; }

// The enabled triggers on DDL events for `owner`'s statements, in their order.
std::vector<std::array<std::string, 2>> systemTriggers(sqlite3* db, const std::string& user)
{
    std::vector<std::array<std::string, 2>> out;
    sqlite3_stmt* st = nullptr;
    const char* sql = "SELECT owner, trigger_name FROM main.sbx_triggers WHERE status = 'ENABLED' AND "
                      "(base_object_type = 'DATABASE' OR (base_object_type = 'SCHEMA' AND table_owner = ?1)) ORDER BY seq, rowid";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, user.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            out.push_back({plsql::argText(sqlite3_column_value(st, 0)), plsql::argText(sqlite3_column_value(st, 1))});
    }
    sqlite3_finalize(st);
    return out;
}

bool firesFor(const plsql::TriggerInfo& tr, const DdlEvent& ev, const std::string& timing)
{
    if (tr.timing != timing) return false;
    for (const std::string& e : tr.events)
        if (e == ev.event || (e == "DDL" && ev.event != "GRANT" && ev.event != "REVOKE")) return true;
    return false;
}

}  // namespace

DdlEventScope::DdlEventScope(plsql::Engine& e) : e_(e), was_(e.inDdlEvent_) { e.inDdlEvent_ = true; }
DdlEventScope::~DdlEventScope() { e_.inDdlEvent_ = was_; }

std::optional<DdlEvent> ddlEventOf(SandboxConnection& c, const PreparedSql& p)
{
    const std::vector<Token>& t = p.tokens.tokens;
    bool compile = p.kind.action == Action::Noop && !t.empty() && t[0].is("ALTER") && !p.kind.objectType.empty();
    if ((!isDdlAction(p.kind.action) && !compile) || t.empty() || t[0].kind != TokenKind::Word) return std::nullopt;
    if (c.plsqlEngine().inDdlEvent_) return std::nullopt;
    DdlEvent ev;
    ev.event = t[0].text;
    ev.objectType = p.kind.objectType;
    ev.owner = c.user();
    size_t i = p.kind.nameToken;
    if (i > 0 && i < t.size() && isName(t[i])) {
        ev.name = t[i].text;
        if (i + 2 < t.size() && t[i + 1].sym(".") && isName(t[i + 2])) {
            ev.owner = ev.name;
            ev.name = t[i + 2].text;
        }
    }
    return ev;
}

void fireDdlTriggers(SandboxConnection& c, const DdlEvent& ev, const std::string& timing)
{
    plsql::Engine& e = c.plsqlEngine();
    if (!e.anyTriggers()) return;
    for (const auto& [owner, name] : systemTriggers(c.db(), c.user())) {
        // a trigger is replaced, altered or dropped without its own firing (it may be the broken one)
        if (ev.objectType == "TRIGGER" && ev.owner == owner && ev.name == name) continue;
        std::shared_ptr<const plsql::Unit> u;
        try {
            u = e.loadUnit(owner, name, "TRIGGER");
        } catch (const plsql::PlError&) {
            throw OracleError::ora(4098, "trigger '" + owner + "." + name + "' is invalid and failed re-validation");
        }
        if (!u || !firesFor(u->trigger, ev, timing)) continue;
        plsql::TriggerRow row;
        row.event = ev.event;
        row.ddl = &ev;
        DdlEventScope scope(e);
        try {
            e.runTrigger(plsql::LoadedTrigger{owner, name, u, {}}, row);
        } catch (const plsql::PlError& err) {
            // Oracle reports it as an error of the recursive SQL the trigger ran as
            std::string stack = err.stack.substr(0, err.stack.find("\nORA-04088"));
            throw OracleError(604, "ORA-00604: error occurred at recursive SQL level 1\n" + err.message + stack);
        }
    }
}

}  // namespace tvx::oracle::sandbox

namespace tvx::oracle::sandbox::plsql {

const DdlEvent* currentDdlEvent(const Engine& e)
{
    const auto& frames = e.frames();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        if ((*it)->trigger && (*it)->trigger->ddl) return (*it)->trigger->ddl;
    return nullptr;
}

}  // namespace tvx::oracle::sandbox::plsql
