// What a session's SQL may reach. While a user's statement is compiled, SQLite asks the
// authorizer about every object it touches: the catalog (MAIN), the session's own objects (TEMP)
// and the SQLite-level tables are reachable only through the dictionary views; another user's
// objects need a grant or an ANY privilege; DDL in another schema needs the ANY privilege.
#include <sqlite3.h>

#include <cstring>

#include "oracle/drivers/sandbox/access/privileges.h"
#include "oracle/drivers/sandbox/sandbox_connection.h"
#include "oracle/drivers/sandbox/sandbox_errors.h"

namespace tvx::oracle::sandbox {
namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Tables SQLite keeps for itself: sqlite_master, sqlite_sequence, sqlite_stat1 ...
bool sqliteLevel(const std::string& upperName) { return startsWith(upperName, "SQLITE_"); }

// The sandbox's own triggers on a table (column types, identity columns) act for its owner.
bool sandboxTrigger(const std::string& view) { return startsWith(view, "SBX$") || startsWith(view, "ISEQ$$_"); }

// The kind of object a DDL action code creates or drops, as the ANY privilege names it.
const char* ddlObject(int action)
{
    switch (action) {
    case SQLITE_CREATE_TABLE:
    case SQLITE_DROP_TABLE: return "TABLE";
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_VIEW: return "VIEW";
    case SQLITE_CREATE_INDEX:
    case SQLITE_DROP_INDEX: return "INDEX";
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_DROP_TRIGGER: return "TRIGGER";
    default: return nullptr;
    }
}

bool creates(int action)
{
    return action == SQLITE_CREATE_TABLE || action == SQLITE_CREATE_VIEW || action == SQLITE_CREATE_INDEX ||
           action == SQLITE_CREATE_TRIGGER;
}

}  // namespace

int SandboxConnection::authorize(void* self, int action, const char* a1, const char* a2, const char* schema,
                                 const char* view)
{
    auto* c = static_cast<SandboxConnection*>(self);
    if (!c->authorizing_) return SQLITE_OK;
    return c->authorizeAction(action, a1 ? a1 : "", a2 ? a2 : "", c->schemaOwner(schema ? schema : ""), view ? view : "");
}

std::string SandboxConnection::schemaOwner(const std::string& schema) const
{
    // SQLite names schemas without regard to letter case (no two users differ only in case)
    for (const std::string& s : schemas_)
        if (iequals(s, schema)) return s;
    return upperAscii(schema);
}

int SandboxConnection::deny(int code, const std::string& object)
{
    if (denial_.object.empty()) denial_ = {code, object};
    return SQLITE_DENY;
}

int SandboxConnection::authorizeAction(int action, const std::string& a1, const std::string& a2, const std::string& schema,
                                       const std::string& view)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE: return SQLITE_OK;
    case SQLITE_FUNCTION: {
        static const char* const refused[] = {"load_extension", "fts3_tokenizer", "sqlite_compileoption_get",
                                              "sqlite_compileoption_used"};
        for (const char* f : refused)
            if (iequals(a2, f)) return deny(904, upperAscii(a2));
        return SQLITE_OK;
    }
    case SQLITE_READ:
        // a read of no column (count(*) over a dictionary view) comes without the view's name;
        // no statement can name a catalog table (sbx_*) itself
        if (a2.empty() && view.empty() && schema == "MAIN") return SQLITE_OK;
        return authorizeRead(a1, schema, view);
    case SQLITE_REINDEX:
    case SQLITE_ANALYZE:
        if (schema == ctx_.user || (!schema.empty() && schema != "MAIN" && schema != "TEMP" && privileges_.system("ALTER ANY INDEX")))
            return SQLITE_OK;
        return deny(1031, a1);
    case SQLITE_INSERT: return authorizeWrite("INSERT", a1, schema, view);
    case SQLITE_UPDATE: return authorizeWrite("UPDATE", a1, schema, view);
    case SQLITE_DELETE: return authorizeWrite("DELETE", a1, schema, view);
    case SQLITE_ALTER_TABLE: {
        std::string owner = schemaOwner(a1);
        if (owner == "MAIN" || owner == "TEMP") return deny(942, a2);
        if (privileges_.object("ALTER", owner, a2, "ALTER ANY TABLE")) return SQLITE_OK;
        return deny(privileges_.maySee(owner, a2) ? 1031 : 942, a2);
    }
    default: break;
    }
    if (const char* type = ddlObject(action)) {
        if (schema == "MAIN" || schema == "TEMP") return deny(creates(action) ? 1031 : 942, a1);
        if (schema == ctx_.user) return SQLITE_OK;
        std::string any = std::string(creates(action) ? "CREATE ANY " : "DROP ANY ") + type;
        if (privileges_.system(any)) return SQLITE_OK;
        return deny(creates(action) || privileges_.maySee(schema, a1) ? 1031 : 942, a1);
    }
    // PRAGMA, ATTACH, DETACH, temporary objects, virtual tables, ANALYZE, REINDEX, transactions
    return deny(1031, "");
}

int SandboxConnection::authorizeRead(const std::string& table, const std::string& schema, const std::string& view)
{
    std::string name = upperAscii(table);
    bool fromDictionary = !view.empty() && dictionaryViews_.count(upperAscii(view));
    if (fromDictionary && startsWith(upperAscii(view), "DBA_") && !privileges_.dba()) return deny(942, view);
    if (fromDictionary) return SQLITE_OK;  // the view filters what it shows
    // SQLite's own tables: its DDL reads and writes them (no statement may name them)
    if (sqliteLevel(name)) return SQLITE_OK;
    if (schema == "MAIN" && startsWith(name, "SBX_PIPE_")) return SQLITE_OK;  // TABLE(f(...)): f checks its own EXECUTE
    if (schema == "MAIN" && name == "JSON_EACH") return SQLITE_OK;  // reads only its argument: TABLE(collection)
    if (schema == "MAIN") return deny(942, table);
    if (schema == "TEMP") {
        // the session's own tables (v$ views, plan_table) and the dictionary views
        if (startsWith(name, "DBA_") && dictionaryViews_.count(name) && !privileges_.dba()) return deny(942, table);
        return SQLITE_OK;
    }
    if (schema.empty() || schema == ctx_.user || sandboxTrigger(view)) return SQLITE_OK;
    // through a view the grant on the view counts, as in Oracle
    const std::string& object = view.empty() ? table : view;
    if (privileges_.object("SELECT", schema, upperAscii(object), "SELECT ANY TABLE")) return SQLITE_OK;
    return deny(942, object);
}

int SandboxConnection::authorizeWrite(const char* privilege, const std::string& table, const std::string& schema,
                                      const std::string& view)
{
    std::string name = upperAscii(table);
    if (sqliteLevel(name)) return SQLITE_OK;
    if (schema == "MAIN" && startsWith(name, "SBX_PIPE_")) return SQLITE_OK;  // TABLE(f(...)): f checks its own EXECUTE
    if (schema == "MAIN") return deny(942, table);
    if (schema == "TEMP") return name == "PLAN_TABLE" ? SQLITE_OK : deny(1031, table);
    if (schema.empty() || schema == ctx_.user || sandboxTrigger(view)) return SQLITE_OK;
    const std::string& object = view.empty() ? table : view;
    std::string upperObject = upperAscii(object);
    if (privileges_.object(privilege, schema, upperObject, std::string(privilege) + " ANY TABLE")) return SQLITE_OK;
    // with SELECT granted the table is known to exist: the missing privilege is reported
    return deny(privileges_.maySee(schema, upperObject) ? 1031 : 942, object);
}

void SandboxConnection::beginAuthorizing()
{
    authorizing_ = false;  // the sandbox's own statements are not checked
    refreshPrivileges();
    denial_ = {};
    privileges_.clearUsedGrant();
    authorizing_ = true;
}

void SandboxConnection::endAuthorizing() { authorizing_ = false; }

OracleError SandboxConnection::denialError(const PreparedSql& p) const
{
    ErrorContext ec;
    ec.text = &p.text;
    ec.tokens = &p.tokens.tokens;
    int at = denial_.object.empty() ? 0 : std::max(findNameOffset(ec, upperAscii(denial_.object)), 0);
    switch (denial_.code) {
    case 942: return OracleError::ora(942, "table or view does not exist", at);
    case 904: return OracleError::ora(904, "\"" + denial_.object + "\": invalid identifier", at);
    default: return OracleError::ora(1031, "insufficient privileges", at);
    }
}

void SandboxConnection::refreshPrivileges()
{
    // reread when this connection changed grants or another one committed to the catalog
    long long version = 0;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA main.data_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    if (version == privilegesVersion_ && !privilegesDirty_) return;
    privileges_.load(db_, ctx_.sessionUser, admin_);
    privilegesVersion_ = version;
    privilegesDirty_ = false;
}

void SandboxConnection::maySeeFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto* c = static_cast<SandboxConnection*>(sqlite3_user_data(context));
    auto text = [&](int i) {
        const unsigned char* v = sqlite3_value_text(argv[i]);
        return v ? std::string(reinterpret_cast<const char*>(v)) : std::string();
    };
    sqlite3_result_int(context, c->privileges_.maySee(text(0), text(1)) ? 1 : 0);
}

}  // namespace tvx::oracle::sandbox
