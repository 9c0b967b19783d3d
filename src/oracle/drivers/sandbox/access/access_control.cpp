// What a session's SQL may reach. While a user's statement is compiled, SQLite asks the
// authorizer about every object it touches: the catalog (MAIN), the session's own objects (TEMP)
// and the SQLite-level tables are reachable only through the dictionary views; another user's
// objects need a grant or an ANY privilege; DDL in another schema needs the ANY privilege.
#include <sqlite3.h>

#include <algorithm>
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
// (the hand-off of rows to a table's PL/SQL row triggers is sbx$rows$...)
bool sandboxTrigger(const std::string& view)
{
    return startsWith(view, "SBX$") || startsWith(view, "sbx$") || startsWith(view, "ISEQ$$_");
}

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
        if ((iequals(a2, "SBX_NEXTVAL") || iequals(a2, "SBX_CURRVAL")) && !sandboxTrigger(view)) return authorizeSequences();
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
        // dropping a table drops its indexes and triggers: those come with the table's name
        if (!creates(action) && view.empty() && !namedWithOwner(schema, a1) && !namedWithOwner(schema, a2)) return deny(942, a1);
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
    if (schema == "MAIN" && name == "PLSQL$FORALL_ROWS") return SQLITE_OK;  // a FORALL's own rounds
    // ALTER TABLE ADD of a column with checks: SQLite tests the rows already there through it
    if (schema == "MAIN" && name == "PRAGMA_QUICK_CHECK") return SQLITE_OK;
    if (schema == "MAIN") return deny(942, table);
    if (schema == "TEMP" && name.find('.') != std::string::npos) return authorizeTemporaryCopy("SELECT", name);
    if (schema == "TEMP") {
        // the session's own tables (v$ views, plan_table) and the dictionary views
        if (startsWith(name, "DBA_") && dictionaryViews_.count(name) && !privileges_.dba()) return deny(942, table);
        return SQLITE_OK;
    }
    if (schema.empty() && view.empty()) {
        // a read of no column (count(*)) comes without its schema: placed once compiled
        unplacedReads_.push_back(table);
        return SQLITE_OK;
    }
    if (schema.empty() || schema == ctx_.user || sandboxTrigger(view)) return SQLITE_OK;
    if (view.empty() && !namedWithOwner(schema, table)) return deny(942, table);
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
    if (schema == "TEMP" && name.find('.') != std::string::npos) return authorizeTemporaryCopy(privilege, name);
    if (schema == "TEMP") return name == "PLAN_TABLE" ? SQLITE_OK : deny(1031, table);
    if (schema.empty() || schema == ctx_.user || sandboxTrigger(view)) return SQLITE_OK;
    if (view.empty() && !namedWithOwner(schema, table)) return deny(942, table);
    const std::string& object = view.empty() ? table : view;
    std::string upperObject = upperAscii(object);
    if (privileges_.object(privilege, schema, upperObject, std::string(privilege) + " ANY TABLE")) return SQLITE_OK;
    // with SELECT granted the table is known to exist: the missing privilege is reported
    return deny(privileges_.maySee(schema, upperObject) ? 1031 : 942, object);
}

// A global temporary table's rows are in the session's copy "OWNER.TABLE": the privileges on the
// table decide, as for any table.
int SandboxConnection::authorizeTemporaryCopy(const std::string& privilege, const std::string& copy)
{
    size_t dot = copy.find('.');
    std::string owner = copy.substr(0, dot), table = copy.substr(dot + 1);
    if (owner == ctx_.user) return SQLITE_OK;
    if (privileges_.object(privilege, owner, table, privilege + " ANY TABLE")) return SQLITE_OK;
    return deny(privilege != "SELECT" && privileges_.maySee(owner, table) ? 1031 : 942, table);
}

int SandboxConnection::authorizeSequences()
{
    // seq.NEXTVAL is SBX_NEXTVAL('OWNER', 'SEQ') by now: another user's sequence needs SELECT on
    // it (or SELECT ANY SEQUENCE); one the user may not use does not exist for her (ORA-02289)
    TokenList list = tokenize(authorizingSql_);
    const std::vector<Token>& t = list.tokens;
    for (size_t i = 0; i + 5 < t.size(); ++i) {
        if (!(t[i].is("SBX_NEXTVAL") || t[i].is("SBX_CURRVAL")) || !t[i + 1].sym("(") || t[i + 2].kind != TokenKind::String ||
            !t[i + 3].sym(",") || t[i + 4].kind != TokenKind::String)
            continue;
        const std::string& owner = t[i + 2].text;
        const std::string& name = t[i + 4].text;
        if (owner == ctx_.user || startsWith(name, "ISEQ$$_")) continue;  // an identity column's own sequence
        if (!privileges_.object("SELECT", owner, name, "SELECT ANY SEQUENCE")) return deny(2289, name);
    }
    return SQLITE_OK;
}

const std::set<std::string>& SandboxConnection::ownerNames()
{
    if (!ownerNamesRead_) {
        ownerNamesRead_ = true;
        ownerNames_.clear();
        TokenList list = tokenize(authorizingSql_);
        const std::vector<Token>& t = list.tokens;
        auto isName = [](const Token& k) { return k.kind == TokenKind::Word || k.kind == TokenKind::QuotedName; };
        for (size_t i = 0; i + 2 < t.size(); ++i)
            if (isName(t[i]) && t[i + 1].sym(".") && isName(t[i + 2]))
                ownerNames_.insert(upperAscii(t[i].text) + "." + upperAscii(t[i + 2].text));
    }
    return ownerNames_;
}

bool SandboxConnection::namedWithOwner(const std::string& schema, const std::string& table)
{
    // SQLite finds a name written without its schema in any attached schema; Oracle means the
    // current schema's object. Another schema's object counts only where the text names its
    // owner (as written, or as the translator resolved a synonym).
    return ownerNames().count(upperAscii(schema) + "." + upperAscii(table)) > 0;
}

bool SandboxConnection::ownsTable(const std::string& schema, const std::string& table)
{
    if (std::find(schemas_.begin(), schemas_.end(), schema) == schemas_.end() && schema != "temp") return false;
    std::string sql = "SELECT 1 FROM " + (schema == "temp" ? std::string("temp") : "\"" + schema + "\"") +
                      ".sqlite_master WHERE type IN ('table', 'view') AND upper(name) = upper(?1)";
    sqlite3_stmt* st = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        found = sqlite3_step(st) == SQLITE_ROW;
    }
    sqlite3_finalize(st);
    return found;
}

std::set<std::string> SandboxConnection::withQueryNames() const
{
    // name AS (, name (columns) AS (; and every name a view's query reads (the text has it not)
    std::set<std::string> names = {"PRAGMA_TABLE_INFO", "PRAGMA_INDEX_LIST", "PRAGMA_INDEX_INFO", "PRAGMA_FOREIGN_KEY_LIST",
                                    "JSON_EACH", "JSON_TREE"};
    TokenList list = tokenize(authorizingSql_);
    const std::vector<Token>& t = list.tokens;
    for (size_t i = 0; i + 2 < t.size(); ++i) {
        if (t[i].kind != TokenKind::Word && t[i].kind != TokenKind::QuotedName) continue;
        size_t k = i + 1;
        if (t[k].sym("(")) {
            while (k < t.size() && !t[k].sym(")")) ++k;
            ++k;
        }
        if (k + 1 < t.size() && t[k].is("AS") && t[k + 1].sym("(")) names.insert(upperAscii(t[i].text));
    }
    return names;
}

int SandboxConnection::placeUnplacedReads(int rc)
{
    std::vector<std::string> tables;
    tables.swap(unplacedReads_);
    if (rc != SQLITE_OK) return rc;
    bool wasAuthorizing = authorizing_;
    authorizing_ = false;  // the lookups below are the sandbox's own
    std::set<std::string> queryNames = withQueryNames(), written;
    for (const Token& t : tokenize(authorizingSql_).tokens)
        if (t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName) written.insert(upperAscii(t.text));
    for (const std::string& table : tables) {
        std::string name = upperAscii(table);
        // a name the text does not have was read by a view's query, which was checked as the view
        if (!written.count(name) || sqliteLevel(name) || startsWith(name, "SBX_PIPE_") || queryNames.count(name) || ownsTable("temp", table)) continue;
        // written with an owner: that owner's, with the privilege to read it
        bool qualified = false;
        for (const std::string& pair : ownerNames()) {
            size_t dot = pair.rfind('.');
            if (pair.compare(dot + 1, std::string::npos, name) != 0) continue;
            qualified = true;
            std::string owner = schemaOwner(pair.substr(0, dot));
            if (owner != upperAscii(ctx_.user) && owner != ctx_.user &&
                !privileges_.object("SELECT", owner, name, "SELECT ANY TABLE") && ownsTable(owner, table))
                deny(942, table);
        }
        // written without one: the current schema's, or no table at all
        if (!qualified && !ownsTable(ctx_.user, table)) deny(942, table);
    }
    authorizing_ = wasAuthorizing;
    return denial_.code ? SQLITE_AUTH : SQLITE_OK;
}

void SandboxConnection::beginAuthorizing(std::string_view sql)
{
    unplacedReads_.clear();
    authorizingSql_ = sql;
    ownerNamesRead_ = false;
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
    case 2289: return OracleError::ora(2289, "sequence does not exist", at);
    default: return OracleError::ora(1031, "insufficient privileges", at);
    }
}

void SandboxConnection::refreshPrivileges()
{
    // reread when this connection changed grants or another one committed to the catalog
    long long version = 0;
    // kept prepared: this runs before every statement
    if (!dataVersionStmt_) sqlite3_prepare_v3(db_, "PRAGMA main.data_version", -1, SQLITE_PREPARE_PERSISTENT, &dataVersionStmt_, nullptr);
    if (dataVersionStmt_ && sqlite3_step(dataVersionStmt_) == SQLITE_ROW) version = sqlite3_column_int64(dataVersionStmt_, 0);
    sqlite3_reset(dataVersionStmt_);
    if (version == privilegesVersion_ && !privilegesDirty_) return;
    privileges_.load(db_, ctx_.rightsUser, ctx_.rightsUser == ctx_.sessionUser ? admin_ : isCreator(ctx_.rightsUser));
    ctx_.seesAllSessions = privileges_.system("SELECT ANY DICTIONARY");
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

void SandboxConnection::sessionHoldsFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto* c = static_cast<SandboxConnection*>(sqlite3_user_data(context));
    const unsigned char* v = sqlite3_value_text(argv[0]);
    sqlite3_result_int(context, v && c->privileges_.holds(reinterpret_cast<const char*>(v)) ? 1 : 0);
}

}  // namespace tvx::oracle::sandbox
