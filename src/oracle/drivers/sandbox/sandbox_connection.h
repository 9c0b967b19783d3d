// A session of the sandbox database: one SQLite connection with the catalog as its main
// database and each user's schema attached under the user's name.
#pragma once

#include <cstdint>
#include <atomic>
#include <deque>
#include <list>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "oracle/driver.h"
#include "oracle/drivers/sandbox/access/privileges.h"
#include "oracle/drivers/sandbox/session_context.h"
#include "oracle/drivers/sandbox/sql/sql_lexer.h"
#include "oracle/drivers/sandbox/sql/sql_translator.h"
#include "oracle/drivers/sandbox/sql/statement_kind.h"

struct sqlite3;
struct sqlite3_context;
struct sqlite3_stmt;
struct sqlite3_value;

namespace tvx::oracle::sandbox {

class SandboxStore;
struct PlsqlSyntaxError;
namespace plsql {
class Engine;
}

// The one SQLite statement of INSERT ... VALUES texts that differ only in their literal values:
// the literals become parameters, so a loading script does not compile every row anew.
struct InsertShape {
    sqlite3_stmt* stmt = nullptr;
    ~InsertShape();
};

// Finds the literals of an INSERT ... VALUES text that can run as parameters: items of the value
// list that are a whole non-empty string or an integer of at most 18 digits. Fills `lifted` with
// their token indexes and `key` with the text up to its last token, each of them replaced by
// "\x01". False when there is none or the statement has another form.
bool liftInsertLiterals(const std::string& text, const std::vector<Token>& tokens, std::vector<unsigned>& lifted,
                        std::string& key);

// A statement text as the sandbox understands it, translated once and kept prepared.
struct PreparedSql {
    std::string text;
    TokenList tokens;
    StatementKind kind;
    Translation translation;
    sqlite3_stmt* stmt = nullptr;
    std::shared_ptr<InsertShape> shape;  // instead of stmt: run with the lifted literals bound
    std::vector<unsigned> lifted;
    std::vector<std::shared_ptr<PreparedSql>> steps;  // MERGE, INSERT ALL: the statements that do it, in order
    bool inUse = false;
    std::string cacheTag;  // whose rights it was translated under, when not the session user's
    ~PreparedSql();
};

// The result of running one statement that opened a cursor.
struct Cursor {
    sqlite3_stmt* stmt = nullptr;
    std::shared_ptr<PreparedSql> owner;  // keeps a cached statement alive while the cursor is open
    bool pendingRow = false;
    bool done = false;
    std::vector<ColumnInfo> columns;
    std::vector<uint16_t> columnFlags;  // per column: date, maybe-date, lob, timestamp precision
    int rowidColumn = -1;                    // hidden rowid for LOB write-through
    std::vector<std::string> lobTable;       // per column: "SCHEMA"."TABLE" of a LOB column
    std::vector<std::string> lobColumn;
};

class SandboxConnection : public DriverConnection {
public:
    // Logs on (creating the sandbox on its first logon). Throws OracleError.
    static std::unique_ptr<SandboxConnection> logOn(std::shared_ptr<SandboxStore> store, const LogonRequest& request,
                                                    const std::string* newPassword);
    ~SandboxConnection() override;

    std::unique_ptr<DriverStatement> newStatement() override;
    void commit() override;
    void rollback() override;
    void breakExecution() override;
    void logOff() override;
    std::string versionBanner() override;
    std::string auditSessionId() override;
    void changePassword(const std::string& user, const std::string& oldPassword, const std::string& newPassword) override;
    std::shared_ptr<LobLocator> createLob(LobKind kind) override;
    void enableDbmsOutput(int bufferSize) override;
    bool getDbmsOutputLine(std::string& line) override;

    // Runs one statement. A query leaves its cursor in `cursor`.
    StatementResult execute(const std::string& sql, std::vector<BindVariable>& binds, Cursor& cursor);
    size_t fetch(Cursor& cursor, RowStore& rows, size_t maxRows);
    void closeCursor(Cursor& cursor);

    // Statements may outlive their connection; they check this first.
    std::weak_ptr<bool> aliveToken() const { return alive_; }

    // Used by the PL/SQL interpreter.
    sqlite3* db() const { return db_; }
    SessionContext& context() { return ctx_; }
    const std::string& user() const { return ctx_.user; }
    bool isAdmin() const { return admin_; }
    void putLine(const std::string& line);
    void checkCancel();
    plsql::Engine& plsqlEngine();  // the session's PL/SQL state, made on first use
    bool mayExecute(const std::string& owner, const std::string& unit);  // EXECUTE on another schema's unit
    // Compiles a stored unit again from its source (ALTER ... COMPILE, an invalid unit called): true when valid now.
    bool recompileUnit(const std::string& owner, const std::string& name, const std::string& type);
    std::vector<PlsqlSyntaxError> compileErrors(const std::string& owner, const std::string& name, const std::string& type,
                                                const std::string& source);
    // analyze_statements.cpp: DBMS_STATS.GATHER_<what>_STATS ("TABLE", "INDEX", "SCHEMA", "DATABASE")
    // on names already checked as identifiers; ORA-20000 when absent or not the user's to analyze
    void gatherStats(const std::string& what, const std::string& owner, const std::string& name);
    // [owner.]name as a statement names a table: the current schema's object, a private synonym,
    // then a public one (owner empty when not written)
    std::pair<std::string, std::string> resolveName(const std::string& owner, const std::string& name);
    // definer_rights.cpp: a stored unit of `owner` runs with the owner's rights until popIdentity
    void pushIdentity(const std::string& owner);
    void popIdentity();
    // Stored functions running for a query: the autonomous depth at each call, innermost last.
    // Until an autonomous unit begins inside one, its DML fails as in Oracle (ORA-14551).
    std::vector<int> queryCalls;
    // Set by PL/SQL for its next DML ... RETURNING statement: sees each row SQLite returns.
    std::function<void(sqlite3_stmt*)> returnedRows;

    // Names that statements may use changed (synonyms, temporary tables): read them again.
    void markNamesChanged() { synonymsDirty_ = true; }
    // Statement bookkeeping shared by all paths.
    void beginIfNeeded();
    void commitWork(bool counted = true);
    void rollbackWork(bool counted = true);
    void exec(const std::string& sql);  // a recursive statement of the sandbox itself
    // Runs `work` in a transaction of its own: committed when it returns, rolled back when it throws.
    void inOwnTransaction(const std::function<void()>& work);
    void execPrepared(sqlite3_stmt*& slot, const char* sql);
    std::shared_ptr<PreparedSql> prepare(const std::string& sql);
    std::shared_ptr<PreparedSql> remember(std::shared_ptr<PreparedSql> p);  // into the cache unless a grant was used
    void bindParameters(sqlite3_stmt* stmt, std::vector<BindVariable>& binds, const PreparedSql& p);
    OracleError errorFor(int rc, const PreparedSql& p);
    void syncSchemas();
    std::vector<std::string> schemaNames() const { return schemas_; }
    std::string valueText(sqlite3_stmt* stmt, int column, uint16_t flags);

    // The synonyms this user's names may stand for, as of the catalog's last change.
    const SynonymMap& synonymMap()
    {
        refreshSynonyms();
        return synonyms_;
    }
private:
    struct DateMemo {
        std::string stored;  // the value as SQLite holds it
        std::string format;
        std::string shown;
    } lastDate_;

    SandboxConnection(std::shared_ptr<SandboxStore> store, sqlite3* db, std::string user, bool admin);

    StatementResult runQuery(PreparedSql& p, std::shared_ptr<PreparedSql> owner, std::vector<BindVariable>& binds, Cursor& cursor);
    StatementResult runDml(PreparedSql& p, std::vector<BindVariable>& binds);
    // Compiles a statement of the user's with the authorizer on. Returns SQLite's result code.
    int compileUserSql(const std::string& sql, sqlite3_stmt** stmt);
    // dml_steps.cpp: a statement translated into several SQLite statements
    std::shared_ptr<PreparedSql> prepareSteps(std::shared_ptr<PreparedSql> p);
    StatementResult runSteps(PreparedSql& p, std::vector<BindVariable>& binds);
    long long runStep(PreparedSql& step, std::vector<BindVariable>& binds, std::vector<long long>* rowids, bool triggers);
    StatementResult runStatement(const std::shared_ptr<PreparedSql>& p, std::vector<BindVariable>& binds, Cursor& cursor);
    StatementResult runDdl(PreparedSql& p, std::vector<BindVariable>& binds);
    StatementResult runSpecial(PreparedSql& p, std::vector<BindVariable>& binds, Cursor& cursor);
    void describeColumns(Cursor& cursor);
    void addRowid(PreparedSql& p, std::vector<BindVariable>& binds, Cursor& cursor);
    void statementSavepoint();
    void releaseSavepoint();
    void rollbackSavepoint();
    void attachSchema(const std::string& user);
    // access_control.cpp: while a user's statement is compiled (between beginAuthorizing and
    // endAuthorizing) SQLite asks `authorize` about every object it touches.
    static int authorize(void* self, int action, const char* a1, const char* a2, const char* schema, const char* view);
    int authorizeAction(int action, const std::string& a1, const std::string& a2, const std::string& schema,
                        const std::string& view);
    int authorizeRead(const std::string& table, const std::string& schema, const std::string& view);
    int authorizeWrite(const char* privilege, const std::string& table, const std::string& schema, const std::string& view);
    int deny(int code, const std::string& object);
    std::string schemaOwner(const std::string& schema) const;  // the user a schema name stands for
    void beginAuthorizing(std::string_view sql);  // the SQL text about to be compiled
    bool namedWithOwner(const std::string& schema, const std::string& table);
    const std::set<std::string>& ownerNames();  // OWNER.NAME pairs of the text being compiled
    int authorizeSequences();
    int authorizeTemporaryCopy(const std::string& privilege, const std::string& copy);  // SBX_NEXTVAL / SBX_CURRVAL of the text being compiled
    // After compiling (`rc` SQLite's result): the reads of no column, which SQLite reports without
    // their schema, checked now. SQLITE_AUTH with the denial set when one is refused.
    int placeUnplacedReads(int rc);
    bool ownsTable(const std::string& schema, const std::string& table);
    std::set<std::string> withQueryNames() const;  // the WITH query names of the text being compiled
    void endAuthorizing();
    OracleError denialError(const PreparedSql& p) const;  // the first refusal, at its name in the text
    void refreshPrivileges();
    static void maySeeFunction(sqlite3_context* context, int argc, sqlite3_value** argv);
    static void sessionHoldsFunction(sqlite3_context* context, int argc, sqlite3_value** argv);
    // ddl_privileges.cpp: CREATE / ALTER / DROP of an object in another schema needs the ANY privilege
    void checkObjectDdl(const PreparedSql& p);
    void checkNewObjectName(const PreparedSql& p, size_t nameAt);  // Oracle's identifier rules
    // TRUNCATE, COMMENT: the table must exist and be the user's own or `anyPrivilege` held
    void checkTablePrivilege(const std::string& owner, const std::string& table, const std::string& anyPrivilege, int offset);
    void collectDbStats();
    // analyze_statements.cpp: LOCK TABLE and ANALYZE check their tables and change nothing
    StatementResult lockOrAnalyze(PreparedSql& p);
    bool checkTableVisible(const std::string& owner, const std::string& table);

    // the statements of admin_statements.cpp
    StatementResult createUser(PreparedSql& p);
    void checkNewUserName(const Token& name, int offset);  // ORA-01935, 00972, 01741 or 01920
    StatementResult alterUser(PreparedSql& p);
    StatementResult dropUser(PreparedSql& p);
    StatementResult createSequence(PreparedSql& p, bool alter);
    StatementResult dropSequence(PreparedSql& p);
    StatementResult comment(PreparedSql& p);
    StatementResult grantOrRevoke(PreparedSql& p, bool grant);
    void grantObject(const PreparedSql& p, const std::vector<std::string>& names, const std::string& owner,
                     const std::string& object, size_t objectAt, const std::vector<std::string>& grantees, bool withOption,
                     bool grant);
    void grantSystem(const std::vector<std::string>& privileges, int at, const std::vector<std::string>& grantees,
                     bool withOption, bool grant);
    StatementResult truncate(PreparedSql& p);
    StatementResult alterSession(PreparedSql& p);
    void setCurrentSchema(const std::string& schema);
    StatementResult savepoint(PreparedSql& p, bool rollbackTo);
    // plsql_units.cpp and explain_plan.cpp
    StatementResult createUnit(PreparedSql& p);
    StatementResult compileUnit(PreparedSql& p);  // ALTER PROCEDURE | FUNCTION | PACKAGE | TYPE name COMPILE
    StatementResult dropUnit(PreparedSql& p);
    StatementResult runBlock(PreparedSql& p, std::vector<BindVariable>& binds);
    void forgetUnit(const std::string& owner, const std::string& name);
    StatementResult alterTrigger(PreparedSql& p);
    StatementResult explainPlan(PreparedSql& p, std::vector<BindVariable>& binds);
    // synonym_statements.cpp
    StatementResult createSynonym(PreparedSql& p);
    StatementResult dropSynonym(PreparedSql& p);
    StatementResult createContext(PreparedSql& p);  // context_statements.cpp
    StatementResult dropContext(PreparedSql& p);
    void refreshSynonyms();  // rereads the synonyms when the catalog changed
    SynonymMap readSynonyms(const std::string& user);
    std::vector<std::string> emptiedAtCommit_;  // the session's copies of ON COMMIT DELETE ROWS temporary tables
    bool temporaryTablesMapped_ = false;         // a rollback may take back their copies: made again after one
    bool hasObjectNamed(const std::string& owner, const std::string& name);  // a table, view, sequence or unit
    void refreshXplan(const Translation& t);

    std::shared_ptr<SandboxStore> store_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    sqlite3* db_ = nullptr;
    SessionContext ctx_;
    std::shared_ptr<SessionStats> stats_;
    bool admin_ = false;
    bool authorizing_ = false;
    std::string_view authorizingSql_;
    bool ownerNamesRead_ = false;
    std::set<std::string> ownerNames_;  // OWNER.NAME pairs the text being compiled names
    std::vector<std::string> unplacedReads_;
    Privileges privileges_;
    long long privilegesVersion_ = -1;
    bool privilegesDirty_ = true;  // this connection changed grants or users
    SynonymMap synonyms_;
    // while stored units run with their owners' rights: what the session had before each
    struct SavedIdentity {
        std::string user, rightsUser, cacheTag;
        Privileges privileges;
        long long privilegesVersion = -1, synonymsVersion = -2;
        SynonymMap synonyms;
    };
    std::vector<SavedIdentity> identities_;
    std::string cacheTag_;
    bool isCreator(const std::string& user);
    long long synonymsVersion_ = -2;
    bool synonymsDirty_ = true;
    struct Denial {
        int code = 0;
        std::string object;
    } denial_;
    int generation_ = -1;
    std::vector<std::string> schemas_;
    std::set<std::string> dictionaryViews_;  // the temporary views that may read the catalog
    sqlite3_stmt* beginStmt_ = nullptr;
    sqlite3_stmt* dataVersionStmt_ = nullptr;  // PRAGMA main.data_version, read before every statement
    sqlite3_stmt* savepointStmt_ = nullptr;
    sqlite3_stmt* releaseStmt_ = nullptr;
    int executeDepth_ = 0;
    std::atomic<long long> breakAt_{0};  // when breakExecution was last called (steady clock, ms)  // statements run from inside PL/SQL nest
    int lastCacheMiss_ = 0, lastCacheWrite_ = 0;

    // translated statements by their text, most recently used first
    std::list<std::shared_ptr<PreparedSql>> lru_;
    std::unordered_map<std::string, std::list<std::shared_ptr<PreparedSql>>::iterator> cache_;
    // INSERT statements by the key of liftInsertLiterals
    std::unordered_map<std::string, std::shared_ptr<InsertShape>> shapes_;

    bool dbmsOutputEnabled_ = false;
    size_t dbmsOutputLimit_ = 20000;
    size_t dbmsOutputBytes_ = 0;
    std::deque<std::string> dbmsOutput_;
    std::shared_ptr<plsql::Engine> plsql_;

    friend class PlsqlInterpreter;
};

std::string sandboxBanner();

}  // namespace tvx::oracle::sandbox
