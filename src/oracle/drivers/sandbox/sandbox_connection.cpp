#include "oracle/drivers/sandbox/sandbox_connection.h"
#include "oracle/drivers/sandbox/functions/character_functions.h"
#include "oracle/drivers/sandbox/functions/statistical_aggregates.h"
#include "oracle/drivers/sandbox/functions/regexp_functions.h"
#include "oracle/drivers/sandbox/sql/dml_error_logging.h"
#include "oracle/drivers/sandbox/sql/returning_into.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "oracle/drivers/sandbox/access/access_rules.h"
#include "oracle/drivers/sandbox/catalog/alter_table.h"
#include "oracle/drivers/sandbox/catalog/catalog.h"
#include "oracle/drivers/sandbox/functions/exact_sums.h"
#include "oracle/drivers/sandbox/catalog/identity_columns.h"
#include "oracle/drivers/sandbox/catalog/object_tables.h"
#include "oracle/drivers/sandbox/catalog/temporary_tables.h"
#include "oracle/drivers/sandbox/functions/listagg.h"
#include "oracle/drivers/sandbox/foreign_key_error.h"
#include "oracle/drivers/sandbox/length_error.h"
#include "oracle/drivers/sandbox/access/identifiers.h"
#include "oracle/drivers/sandbox/functions/oracle_format.h"
#include "oracle/drivers/sandbox/access/password_hash.h"
#include "oracle/drivers/sandbox/plsql.h"
#include "oracle/drivers/sandbox/sandbox_errors.h"
#include "oracle/drivers/sandbox/store/commit_intent.h"
#include "oracle/drivers/sandbox/store/sandbox_lob.h"
#include "oracle/drivers/sandbox/store/sandbox_store.h"
#include "oracle/drivers/sandbox/functions/query_functions.h"
#include "oracle/drivers/sandbox/functions/sql_functions.h"

namespace tvx::oracle::sandbox {

namespace {

constexpr size_t kCacheCapacity = 128;
constexpr size_t kShapeCapacity = 64;
constexpr long long kBreakMemoryMs = 1000;

long long steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string trimmed(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string normaliseUser(const std::string& name)
{
    std::string n = trimmed(name);
    if (n.size() >= 2 && n.front() == '"' && n.back() == '"') return n.substr(1, n.size() - 2);
    return upperAscii(n);
}

// A logon of a user that does not exist checks one password, as a wrong password does, so that
// its time does not tell whether the user exists.
[[noreturn]] void rejectLogon(const std::string& password)
{
    verifyPassword(decoyPasswordHash(), password);
    throw OracleError::ora(kOraInvalidLogon, "invalid username/password; logon denied");
}

int progressHandler(void* p)
{
    auto* ctx = static_cast<SessionContext*>(p);
    return ctx->cancelRequested.load(std::memory_order_relaxed) && ctx->interruptible ? 1 : 0;
}

struct DbCloser {
    sqlite3* db;
    ~DbCloser()
    {
        if (db) sqlite3_close_v2(db);
    }
};

}  // namespace

std::string sandboxBanner()
{
    return std::string("Tarvex Sandbox Database Release 11.2.0.1.0 - SQLite ") + sqlite3_libversion();
}

PreparedSql::~PreparedSql()
{
    if (stmt) sqlite3_finalize(stmt);
}

InsertShape::~InsertShape() { sqlite3_finalize(stmt); }

bool liftInsertLiterals(const std::string& text, const std::vector<Token>& tokens, std::vector<unsigned>& lifted,
                        std::string& key)
{
    lifted.clear();
    if (tokens.size() < 6 || !tokens[0].is("INSERT")) return false;
    size_t close = tokens.size() - 2;  // the last token before End
    if (!tokens[close].sym(")")) return false;
    size_t open = 0;
    int depth = 0;
    for (size_t i = 1; i < close; ++i) {
        const Token& t = tokens[i];
        if (t.kind == TokenKind::Bind) return false;
        if (t.sym("(")) ++depth;
        else if (t.sym(")")) --depth;
        else if (depth == 0 && t.is("VALUES")) {
            if (open || !tokens[i + 1].sym("(")) return false;
            open = i + 1;
        }
        // a value list item made of one literal alone
        if (!open || depth != 1 || i <= open || !(tokens[i - 1].sym(",") || i - 1 == open) ||
            !(tokens[i + 1].sym(",") || i + 1 == close))
            continue;
        if (t.kind == TokenKind::String) {
            if (t.text.empty() || text[t.begin] != '\'') continue;
        } else if (t.kind == TokenKind::Number) {
            if (t.end - t.begin > 18 || t.text.find_first_not_of("0123456789") != std::string::npos) continue;
        } else {
            continue;
        }
        lifted.push_back(static_cast<unsigned>(i));
    }
    // the list must close on the last token
    if (!open || depth != 1 || lifted.empty() || text.find('\x01') != std::string::npos) return false;
    for (size_t i = open + 1, d = 1; i < close; ++i) {
        if (tokens[i].sym("(")) ++d;
        else if (tokens[i].sym(")") && --d == 0) return false;
    }
    key.clear();
    size_t pos = 0;
    for (unsigned i : lifted) {
        key.append(text, pos, tokens[i].begin - pos);
        key += '\x01';
        pos = tokens[i].end;
    }
    key.append(text, pos, tokens[close].end - pos);
    return true;
}

// A column's declared type as SQLite keeps it, for the translator's implicit conversions.
static std::string declaredColumnType(sqlite3* db, const std::string& owner, const std::string& table, const std::string& column)
{
    sqlite3_stmt* st = nullptr;
    std::string type;
    if (sqlite3_prepare_v2(db, "SELECT type FROM pragma_table_info(?2, ?1) WHERE name = ?3 COLLATE NOCASE", -1, &st, nullptr) ==
        SQLITE_OK) {
        sqlite3_bind_text(st, 1, owner.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, table.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, column.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
            type = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
    return type;
}

// A table's column names in their order, for PIVOT.
static std::vector<std::string> sourceColumnNames(sqlite3* db, const std::string& owner, const std::string& table)
{
    sqlite3_stmt* st = nullptr;
    std::vector<std::string> names;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?2, ?1) ORDER BY cid", -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, owner.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, table.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) names.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    return names;
}

SandboxConnection::SandboxConnection(std::shared_ptr<SandboxStore> store, sqlite3* db, std::string user, bool admin)
    : store_(std::move(store)), db_(db), admin_(admin)
{
    ctx_.user = std::move(user);
    ctx_.sessionUser = ctx_.user;
    ctx_.rightsUser = ctx_.user;
    ctx_.store = store_.get();
    ctx_.db = db_;
    stats_ = store_->registerSession(ctx_.user);
    ctx_.stats = stats_.get();
    registerSqlFunctions(db_, &ctx_);
    registerExactSums(db_);
    registerIdentityFunctions(db_);
    registerListagg(db_);
    registerQueryFunctions(db_, &ctx_);
    registerRegexpFunctions(db_, &ctx_.cancelRequested);
    registerCharacterFunctions(db_);
    registerStatisticalAggregates(db_);
    registerTriggerFunctions(*this);
    registerObjectCollation(*this);
    registerCursorExpressions(db_);
    trackTransactionRows(*this);
    sqlite3_progress_handler(db_, 1000, progressHandler, &ctx_);
    sqlite3_set_authorizer(db_, authorize, this);
    sqlite3_create_function_v2(db_, "SBX_MAY_SEE", 2, SQLITE_UTF8, this, maySeeFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db_, "SBX_SESSION_HOLDS", 1, SQLITE_UTF8, this, sessionHoldsFunction, nullptr, nullptr, nullptr);
    refreshPrivileges();
}

SandboxConnection::~SandboxConnection()
{
    try {
        logOff();
    } catch (...) {
    }
}

namespace {

// The sandbox's folder and catalog, read-only when they cannot be written. A commit over several
// schemas that a dead process left half done is completed first.
int openCatalog(SandboxStore& store, sqlite3** raw)
{
    std::string location = store.catalogLocation();
    std::error_code ec;
    createOwnerOnlyFolder(store.directory(), ec);
    if (ec && !std::filesystem::is_directory(store.directory()))
        throw OracleError::ora(27040, "file create error, unable to create file: cannot create the sandbox folder " +
                                          store.directory() + " (" + ec.message() + ")");
    store.readOnly = !store.inMemory() && !(SandboxStore::writable(store.directory()) && SandboxStore::writable(location));
    if (!store.readOnly) {
        if (!store.inMemory()) recoverCommitIntents(store.directory(), store.name());
        prepareOwnerOnlyFile(location);
        return sqlite3_open_v2(location.c_str(), raw,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    }
    if (!std::filesystem::exists(location, ec))
        throw OracleError::ora(16000, "database open for read-only access: the sandbox folder " + store.directory() +
                                          " cannot be written, so the sandbox " + store.name() + " cannot be created there");
    return sqlite3_open_v2(SandboxStore::readOnlyUri(location).c_str(), raw,
                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
}

// The first logon creates the sandbox with its user; later ones bring older catalogs up to date.
void createSandboxCatalog(sqlite3* raw, const std::string& user, const std::string& password)
{
    execOrThrow(raw, "BEGIN IMMEDIATE");
    try {
        createCatalog(raw);
        createTriggerCatalog(raw);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, "SELECT count(*) FROM sbx_users", -1, &st, nullptr);
        long long users = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
        sqlite3_finalize(st);
        if (users == 0) {
            sqlite3_prepare_v2(raw,
                               "INSERT INTO sbx_users(username, password_hash, account_status, is_admin, user_id, created) "
                               "VALUES (?1, ?2, 'OPEN', 1, 1, datetime('now','localtime'))",
                               -1, &st, nullptr);
            std::string hash = hashPassword(password);
            sqlite3_bind_text(st, 1, user.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, hash.c_str(), -1, SQLITE_TRANSIENT);
            int rc = sqlite3_step(st);
            sqlite3_finalize(st);
            if (rc != SQLITE_DONE) throw sqliteError(raw, rc, ErrorContext{});
        }
        execOrThrow(raw, "COMMIT");
    } catch (...) {
        sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

}  // namespace

std::unique_ptr<SandboxConnection> SandboxConnection::logOn(std::shared_ptr<SandboxStore> store, const LogonRequest& request,
                                                            const std::string* newPassword)
{
    std::string user = normaliseUser(request.username);
    if (!validStoredName(user)) {
        rejectLogon(request.password);
    }
    sqlite3* raw = nullptr;
    int rc = openCatalog(*store, &raw);
    const std::string location = store->catalogLocation();
    DbCloser guard{raw};
    if (rc != SQLITE_OK)
        throw OracleError::ora(27040, "file create error, unable to create file " + location + " (" +
                                          (raw ? sqlite3_errmsg(raw) : "out of memory") + ")");
    sqlite3_extended_result_codes(raw, 1);
    // another program using the sandbox is waited for this long (milliseconds)
    const char* busy = std::getenv("TARVEX_SANDBOX_BUSY_TIMEOUT");
    sqlite3_busy_timeout(raw, busy && *busy ? std::atoi(busy) : 5000);
    sqlite3_limit(raw, SQLITE_LIMIT_SQL_LENGTH, 100 * 1000 * 1000);

    rc = sqlite3_exec(raw, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    if ((rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT)
        throw OracleError::ora(1122, "database file " + location + " failed verification check (not a sandbox database)");
    if (rc != SQLITE_OK) throw sqliteError(raw, rc, ErrorContext{});
    rc = sqlite3_exec(raw, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_READONLY) throw sqliteError(raw, rc, ErrorContext{});
    if (store->inMemory()) sqlite3_exec(raw, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    sqlite3_exec(raw, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    // Oracle's LIKE compares bytes, as its default NLS_COMP does; SQLite's folds ASCII case
    sqlite3_exec(raw, "PRAGMA case_sensitive_like=ON", nullptr, nullptr, nullptr);

    bool admin = false;
    std::string status;
    {
        if (!store->readOnly) createSandboxCatalog(raw, user, request.password);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, "SELECT password_hash, account_status, is_admin FROM sbx_users WHERE username = ?1", -1, &st,
                           nullptr);
        sqlite3_bind_text(st, 1, user.c_str(), -1, SQLITE_TRANSIENT);
        bool found = sqlite3_step(st) == SQLITE_ROW;
        std::string hash = found ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
        status = found ? reinterpret_cast<const char*>(sqlite3_column_text(st, 1)) : "";
        admin = found && sqlite3_column_int(st, 2) != 0;
        sqlite3_finalize(st);
        if (!found) rejectLogon(request.password);
        if (!verifyPassword(hash, request.password))
            throw OracleError::ora(kOraInvalidLogon, "invalid username/password; logon denied");
    }
    if (status.find("LOCKED") != std::string::npos) throw OracleError::ora(kOraAccountLocked, "the account is locked");
    if (request.mode != ConnectMode::Normal && !admin) throw OracleError::ora(1031, "insufficient privileges");
    if (status.find("EXPIRED") != std::string::npos) {
        if (!newPassword) throw OracleError::ora(kOraPasswordExpired, "the password has expired");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, "UPDATE sbx_users SET password_hash = ?2, account_status = 'OPEN' WHERE username = ?1", -1, &st,
                           nullptr);
        std::string hash = hashPassword(*newPassword);
        sqlite3_bind_text(st, 1, user.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, hash.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) throw sqliteError(raw, rc, ErrorContext{});
    }
    guard.db = nullptr;
    std::unique_ptr<SandboxConnection> c(new SandboxConnection(store, raw, user, admin));
    c->syncSchemas();
    return c;
}

void SandboxConnection::attachSchema(const std::string& user)
{
    std::string location = store_->schemaLocation(user);
    std::string former = store_->formerSchemaLocation(user);
    std::error_code ec;
    if (!store_->readOnly && !former.empty() && former != location && std::filesystem::exists(former, ec) &&
        !std::filesystem::exists(location, ec))
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::rename(former + suffix, location + suffix, ec);
    if (!store_->readOnly) prepareOwnerOnlyFile(location);
    std::string file = store_->readOnly ? SandboxStore::readOnlyUri(location) : location;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "ATTACH DATABASE ?1 AS ?2", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, file.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, user.c_str(), -1, SQLITE_TRANSIENT);
    int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        if (user == ctx_.user) throw sqliteError(db_, rc, ErrorContext{});
        return;  // another user's schema that cannot be opened stays invisible
    }
    std::string pragma = "PRAGMA \"" + user + "\".journal_mode=WAL";
    sqlite3_exec(db_, pragma.c_str(), nullptr, nullptr, nullptr);
    if (store_->inMemory()) {
        pragma = "PRAGMA \"" + user + "\".synchronous=OFF";
        sqlite3_exec(db_, pragma.c_str(), nullptr, nullptr, nullptr);
    }
    schemas_.push_back(user);
}

void SandboxConnection::syncSchemas()
{
    int generation = store_->generation.load();
    if (generation == generation_ || !sqlite3_get_autocommit(db_)) return;
    std::vector<std::string> users;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "SELECT username FROM main.sbx_users ORDER BY username = ?1 DESC, user_id", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, ctx_.user.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) users.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (auto it = schemas_.begin(); it != schemas_.end();) {
        if (std::find(users.begin(), users.end(), *it) == users.end()) {
            std::string sql = "DETACH DATABASE \"" + *it + "\"";
            sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
            it = schemas_.erase(it);
        } else {
            ++it;
        }
    }
    for (const std::string& u : users)
        if (std::find(schemas_.begin(), schemas_.end(), u) == schemas_.end() && schemas_.size() < 10) attachSchema(u);
    dictionaryViews_ = createSessionObjects(db_, schemas_);
    generation_ = generation;
}

std::string SandboxConnection::versionBanner() { return sandboxBanner(); }

std::string SandboxConnection::auditSessionId() { return std::to_string(stats_->auditSid); }

void SandboxConnection::breakExecution()
{
    breakAt_.store(steadyMilliseconds());
    ctx_.cancelRequested.store(true);
}

void SandboxConnection::checkCancel()
{
    if (ctx_.cancelRequested.load()) throw cancelledError();
}

void SandboxConnection::logOff()
{
    if (!db_) return;
    plsql_.reset();
    lru_.clear();
    cache_.clear();
    shapes_.clear();
    for (sqlite3_stmt* st : {beginStmt_, savepointStmt_, releaseStmt_, dataVersionStmt_}) sqlite3_finalize(st);
    beginStmt_ = savepointStmt_ = releaseStmt_ = dataVersionStmt_ = nullptr;
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    store_->unregisterSession(stats_->sid);
}

void SandboxConnection::exec(const std::string& sql)
{
    stats_->value[stRecursiveCalls]++;
    execOrThrow(db_, sql);
}

// The statement bookkeeping runs for every statement: kept prepared.
void SandboxConnection::inOwnTransaction(const std::function<void()>& work)
{
    exec("BEGIN");
    try {
        work();
        commitWork(false);
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void SandboxConnection::execPrepared(sqlite3_stmt*& slot, const char* sql)
{
    stats_->value[stRecursiveCalls]++;
    if (!slot && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &slot, nullptr) != SQLITE_OK)
        throw sqliteError(db_, sqlite3_errcode(db_), ErrorContext{});
    int rc = sqlite3_step(slot);
    sqlite3_reset(slot);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) throw sqliteError(db_, rc, ErrorContext{});
}

void SandboxConnection::beginIfNeeded()
{
    if (sqlite3_get_autocommit(db_)) execPrepared(beginStmt_, "BEGIN");
}

void SandboxConnection::commitWork(bool counted)
{
    if (!db_) throw OracleError::ora(kOraNotConnected, "ORACLE not available");
    if (!sqlite3_get_autocommit(db_)) {
        // SQLite commits attached WAL files one by one: a commit over several goes through an intent
        std::unique_ptr<CommitIntent> intent;
        if (!store_->inMemory() && writtenFiles(db_).size() > 1) {
            std::vector<WrittenTable> rows = transactionRows(db_), catalog = catalogRows(db_);
            rows.insert(rows.end(), catalog.begin(), catalog.end());
            intent = CommitIntent::write(db_, store_->directory(), store_->name(), rows);
        }
        int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK && sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_FOREIGNKEY) {
            // a key checked at commit is broken: Oracle rolls the whole transaction back
            OracleError e = deferredForeignKeyError(db_);
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            if (intent) intent->finish(false, true);
            throw e;
        }
        if (intent) intent->finish(rc == SQLITE_OK, !sqlite3_get_autocommit(db_));
        if (rc != SQLITE_OK) throw sqliteError(db_, rc, ErrorContext{});
        emptyTemporaryTables(db_, emptiedAtCommit_);
    }
    if (counted) stats_->value[stUserCommits]++;
}

void SandboxConnection::rollbackWork(bool counted)
{
    if (!db_) throw OracleError::ora(kOraNotConnected, "ORACLE not available");
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (temporaryTablesMapped_) synonymsDirty_ = true;
    if (counted) stats_->value[stUserRollbacks]++;
}

void SandboxConnection::commit() { commitWork(); }
void SandboxConnection::rollback() { rollbackWork(); }

void SandboxConnection::statementSavepoint() { execPrepared(savepointStmt_, "SAVEPOINT sbx_statement"); }
void SandboxConnection::releaseSavepoint() { execPrepared(releaseStmt_, "RELEASE sbx_statement"); }
void SandboxConnection::rollbackSavepoint()
{
    if (sqlite3_get_autocommit(db_)) return;  // SQLite already undid the whole transaction
    sqlite3_exec(db_, "ROLLBACK TO sbx_statement; RELEASE sbx_statement", nullptr, nullptr, nullptr);
    if (temporaryTablesMapped_) synonymsDirty_ = true;
}

void SandboxConnection::enableDbmsOutput(int bufferSize)
{
    dbmsOutputEnabled_ = true;
    // as DBMS_OUTPUT.ENABLE: a size under 2,000 bytes gets 2,000
    dbmsOutputLimit_ = bufferSize <= 0 ? 1000000 : static_cast<size_t>(std::max(bufferSize, 2000));
}

bool SandboxConnection::getDbmsOutputLine(std::string& line)
{
    if (dbmsOutput_.empty()) return false;
    line = std::move(dbmsOutput_.front());
    dbmsOutput_.pop_front();
    dbmsOutputBytes_ -= std::min(dbmsOutputBytes_, line.size());
    return true;
}

void SandboxConnection::putLine(const std::string& line)
{
    if (!dbmsOutputEnabled_) return;
    if (dbmsOutputBytes_ + line.size() > dbmsOutputLimit_)
        throw OracleError::ora(20000, "ORU-10027: buffer overflow, limit of " + std::to_string(dbmsOutputLimit_) + " bytes");
    dbmsOutputBytes_ += line.size();
    dbmsOutput_.push_back(line);
}

std::shared_ptr<LobLocator> SandboxConnection::createLob(LobKind kind) { return makeTemporaryLob(kind); }

std::shared_ptr<PreparedSql> SandboxConnection::prepare(const std::string& sql)
{
    auto hit = cacheTag_.empty() ? cache_.find(sql) : cache_.find(cacheTag_ + sql);
    if (hit != cache_.end()) {
        lru_.splice(lru_.begin(), lru_, hit->second);
        std::shared_ptr<PreparedSql> p = *hit->second;
        if (!p->inUse && (p->stmt || p->shape || !p->steps.empty() || (p->kind.action != Action::Query && p->kind.action != Action::Dml))) return p;
        if (p->inUse && p->stmt) {
            // a second cursor on the same text gets its own statement
            auto copy = std::make_shared<PreparedSql>();
            copy->text = p->text;
            copy->tokens = p->tokens;
            copy->kind = p->kind;
            copy->translation = p->translation;
            int rc = sqlite3_prepare_v3(db_, copy->translation.sql.c_str(), static_cast<int>(copy->translation.sql.size()), 0,
                                        &copy->stmt, nullptr);
            if (rc != SQLITE_OK) throw errorFor(rc, *copy);
            return copy;
        }
    }
    stats_->value[stParseCount]++;
    auto p = std::make_shared<PreparedSql>();
    p->text = sql;
    p->cacheTag = cacheTag_;
    p->tokens = tokenize(sql);
    const std::vector<Token>& toks = p->tokens.tokens;
    p->kind = classifyStatement(toks);
    Action a = p->kind.action;
    if (a == Action::Query || a == Action::Dml || a == Action::Ddl) {
        if (p->tokens.unterminated >= 0)
            throw OracleError::ora(toks.size() > 1 && sql[static_cast<size_t>(p->tokens.unterminated)] == '"' ? 1740 : 1756,
                                   sql[static_cast<size_t>(p->tokens.unterminated)] == '"'
                                       ? "missing double quote in identifier"
                                       : "quoted string not properly terminated",
                                   charOffset(sql, static_cast<size_t>(p->tokens.unterminated)));
        for (const Token& t : toks)
            if (t.sym(";") || t.sym("\\"))
                throw OracleError::ora(911, "invalid character", charOffset(sql, t.begin));
        if (long at = numberOutOfRange(toks); at >= 0)
            throw OracleError::ora(1426, "numeric overflow", charOffset(sql, toks[static_cast<size_t>(at)].begin));
        if (long at = sqliteLevelName(toks); at >= 0)
            throw OracleError::ora(942, "table or view does not exist", charOffset(sql, toks[static_cast<size_t>(at)].begin));
        if (long at = shadowingQueryName(toks, dictionaryViews_); at >= 0)
            throw OracleError::ora(955, "name is already used by an existing object",
                                   charOffset(sql, toks[static_cast<size_t>(at)].begin));
        std::string shapeKey;
        if (a == Action::Dml && liftInsertLiterals(sql, toks, p->lifted, shapeKey)) {
            shapeKey.insert(0, cacheTag_);
            auto s = shapes_.find(shapeKey);
            if (s != shapes_.end() && !sqlite3_stmt_busy(s->second->stmt)) {
                // the same translation as translateSql gives: the shape was checked to run as written
                p->shape = s->second;
                p->translation.sql.assign(sql, 0, toks[toks.size() - 2].end);
                p->translation.identity = true;
                // not kept by its text: the shape is its cache, and a loading script seldom repeats a text
                return p;
            }
        } else {
            p->lifted.clear();
        }
        size_t first = 0, last = toks.size() - 1;  // without the End token
        TranslateOptions opt;
        opt.currentUser = ctx_.user;
        opt.labelColumns = a == Action::Query;
        opt.tableFunction = [this](const std::string& dotted) { return tableFunctionModule(*this, dotted); };
        opt.columnType = [this](const std::string& owner, const std::string& table, const std::string& column) {
            return declaredColumnType(db_, owner, table, column);
        };
        opt.tableColumns = [this](const std::string& owner, const std::string& table) { return sourceColumnNames(db_, owner, table); };
        opt.objectType = [this](const std::string& type) { return isObjectType(*this, type); };
        opt.objectAttributes = [this](const std::string& type) { return objectAttributeNames(*this, type); };
        if (!synonyms_.empty()) {
            opt.synonyms = &synonyms_;
            opt.ownObject = [this](const std::string& name) { return hasObjectNamed(ctx_.user, name); };
        }
        std::string prefix;
        if (a == Action::Ddl && p->kind.orReplace) {
            first = p->kind.nameToken - 1;  // from VIEW on
            prefix = "CREATE ";
        }
        if (a == Action::Ddl && toks[0].is("CREATE")) opt.qualifyToken = p->kind.nameToken;
        try {
            p->translation = translateSql(sql, toks, first, last, opt);
        } catch (const TranslationError& e) {
            throw OracleError::ora(e.code, e.message, charOffset(sql, e.offset));
        }
        if (!prefix.empty()) {
            p->translation.sql.insert(0, prefix);
            for (auto& m : p->translation.marks) m.out += prefix.size();
        }
        if (a != Action::Ddl) {
            const std::string& t = p->translation.sql;
            const char* tail = nullptr;
            beginAuthorizing(t);
            if (!shapeKey.empty() && p->translation.identity) {
                std::string shaped;
                size_t pos = 0;
                for (size_t k = 0; k < p->lifted.size(); ++k) {
                    const Token& lit = toks[p->lifted[k]];
                    shaped.append(t, pos, lit.begin - pos);
                    shaped += '?';
                    shaped += std::to_string(k + 1);
                    pos = lit.end;
                }
                shaped.append(t, pos, std::string::npos);
                auto shape = std::make_shared<InsertShape>();
                int rc = sqlite3_prepare_v3(db_, shaped.c_str(), static_cast<int>(shaped.size()), SQLITE_PREPARE_PERSISTENT,
                                            &shape->stmt, &tail);
                if (rc == SQLITE_OK && shape->stmt && *tail == '\0' && placeUnplacedReads(rc) == SQLITE_OK) {
                    endAuthorizing();
                    p->shape = shape;
                    if (!privileges_.usedGrant()) {
                        if (shapes_.size() >= kShapeCapacity) shapes_.clear();
                        shapes_.emplace(std::move(shapeKey), std::move(shape));
                    }
                    return p;
                }
                // errors are reported for the text as written
                beginAuthorizing(t);
            }
            p->lifted.clear();
            endAuthorizing();
            if (p->translation.steps) return prepareSteps(std::move(p));
            int rc = compileUserSql(t, &p->stmt);
            if (rc == SQLITE_AUTH && denial_.code) throw denialError(*p);
            if (rc != SQLITE_OK) throw errorFor(rc, *p);
            if (!p->stmt) throw OracleError::ora(900, "invalid SQL statement", 0);
        }
    }
    return remember(std::move(p));
}

int SandboxConnection::compileUserSql(const std::string& written, sqlite3_stmt** stmt)
{
    std::string sql = written;
    beginAuthorizing(sql);
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, stmt, &tail);
    // a stored PL/SQL function is made known to SQLite when a statement first calls it
    // (the sandbox's own reading of its source is not the user's)
    for (int calls = 0; rc == SQLITE_ERROR;) {
        std::string message = sqlite3_errmsg(db_);
        endAuthorizing();
        bool registered = registerStoredFunction(*this, message) || (++calls < 8 && callWithoutParentheses(*this, message, sql));
        beginAuthorizing(sql);
        // again even when nothing was registered: looking it up replaced SQLite's error text
        rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, stmt, &tail);
        if (!registered) break;
    }
    endAuthorizing();
    if (rc == SQLITE_ERROR && denial_.code) rc = SQLITE_AUTH;  // a refused function fails as an error
    rc = placeUnplacedReads(rc);
    if (rc != SQLITE_OK && *stmt) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    return rc;
}

std::shared_ptr<PreparedSql> SandboxConnection::remember(std::shared_ptr<PreparedSql> p)
{
    if (privileges_.usedGrant()) {
        privileges_.clearUsedGrant();
        return p;  // not kept: a grant may be revoked before the next run
    }
    lru_.push_front(p);
    cache_[p->cacheTag + p->text] = lru_.begin();
    while (lru_.size() > kCacheCapacity) {
        cache_.erase(lru_.back()->cacheTag + lru_.back()->text);
        lru_.pop_back();
    }
    return p;
}

OracleError SandboxConnection::errorFor(int rc, const PreparedSql& p)
{
    ErrorContext ec;
    ec.text = &p.text;
    ec.tokens = &p.tokens.tokens;
    ec.translation = &p.translation;
    ec.functionCode = p.kind.functionCode;
    ec.owner = ctx_.user;
    OracleError e = sqliteError(db_, rc, ec);
    // a statement that fires row triggers is not run twice
    if (e.code() == 12899 && !triggersExist(*this)) e = measuredLengthError(db_, p.shape ? p.shape->stmt : p.stmt, e);
    return e;
}

void SandboxConnection::bindParameters(sqlite3_stmt* stmt, std::vector<BindVariable>& binds, const PreparedSql& p)
{
    int n = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= n; ++i) {
        const char* pname = sqlite3_bind_parameter_name(stmt, i);
        std::string name = pname ? upperAscii(pname + 1) : std::to_string(i);
        BindVariable* b = nullptr;
        for (auto& v : binds)
            if (upperAscii(v.name) == name) { b = &v; break; }
        if (!b) {
            int offset = 0;
            for (const Token& t : p.tokens.tokens)
                if (t.kind == TokenKind::Bind && t.text == name) { offset = charOffset(p.text, t.begin); break; }
            throw OracleError::ora(1008, "not all variables bound", offset);
        }
        if (b->lob) {
            if (!b->lob->isInitialized()) sqlite3_bind_null(stmt, i);
            else {
                std::string data = b->lob->read();
                if (b->lob->kind() == LobKind::Blob) sqlite3_bind_blob64(stmt, i, data.data(), data.size(), SQLITE_TRANSIENT);
                else sqlite3_bind_text64(stmt, i, data.data(), data.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            }
            continue;
        }
        const Value& v = b->value;
        switch (v.kind()) {
        case Value::Kind::Empty:
        case Value::Kind::Null: sqlite3_bind_null(stmt, i); break;
        case Value::Kind::Integer: sqlite3_bind_int64(stmt, i, v.asInteger()); break;
        case Value::Kind::Float: sqlite3_bind_double(stmt, i, v.asFloat()); break;
        case Value::Kind::Date:
        case Value::Kind::Text: {
            std::string t = v.asText();
            if (t.empty()) { sqlite3_bind_null(stmt, i); break; }
            if (b->type == otObject) { sqlite3_bind_blob64(stmt, i, t.data(), t.size(), SQLITE_TRANSIENT); break; }
            if (b->type == otInteger || b->type == otFloat) {
                if (auto num = toNumber(t)) {
                    if (*num == static_cast<double>(static_cast<long long>(*num))) sqlite3_bind_int64(stmt, i, static_cast<long long>(*num));
                    else sqlite3_bind_double(stmt, i, *num);
                    break;
                }
            }
            sqlite3_bind_text64(stmt, i, t.data(), t.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
        stats_->value[stBytesReceived] += static_cast<long long>(v.asText().size());
    }
}

void SandboxConnection::collectDbStats()
{
    int cur = 0, hi = 0;
    sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_MISS, &cur, &hi, 0);
    if (cur >= lastCacheMiss_) stats_->value[stPhysicalReads] += cur - lastCacheMiss_;
    lastCacheMiss_ = cur;
    sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_WRITE, &cur, &hi, 0);
    if (cur >= lastCacheWrite_) {
        stats_->value[stDbBlockGets] += cur - lastCacheWrite_;
        stats_->value[stRedoSize] += static_cast<long long>(cur - lastCacheWrite_) * 4096;
    }
    lastCacheWrite_ = cur;
}

StatementResult SandboxConnection::execute(const std::string& sql, std::vector<BindVariable>& binds, Cursor& cursor)
{
    if (!db_) throw OracleError::ora(kOraNotConnected, "ORACLE not available");
    if (executeDepth_ == 0)
        if (auto into = splitReturningInto(sql)) return executeReturningInto(*this, *into, binds, cursor);
    if (auto logging = splitErrorLogging(sql, ctx_.user)) return executeWithErrorLogging(*this, *logging, binds, cursor);
    closeCursor(cursor);
    if (executeDepth_ == 0 && ctx_.cancelRequested.load()) {
        // A break that came just before the call (the caller had started it) cancels it; an old
        // one, from when nothing ran, is forgotten.
        ctx_.cancelRequested.store(false);
        if (steadyMilliseconds() - breakAt_.load() < kBreakMemoryMs) throw cancelledError();
    }
    struct Depth {
        int& d;
        std::atomic<bool>& cancel;
        ~Depth()
        {
            if (--d == 0) cancel.store(false);  // a break delivered during the call is used up
        }
    } depth{++executeDepth_, ctx_.cancelRequested};
    stats_->value[stExecuteCount]++;
    stats_->value[stRoundTrips]++;
    stats_->value[stBytesReceived] += static_cast<long long>(sql.size());
    // a transaction begins with the files whole, whatever a dead process left
    if (executeDepth_ == 1 && sqlite3_get_autocommit(db_)) store_->settleDeadCommits();
    syncSchemas();
    refreshPrivileges();
    refreshSynonyms();
    std::optional<std::string> objectTable =
        expandObjectTable(sql, [this](const std::string& type) { return objectAttributeColumns(*this, type); });
    std::shared_ptr<PreparedSql> p = prepare(objectTable ? *objectTable : sql);
    if (p->kind.action == Action::Dml && insideQueryCall(*this))
        throw OracleError::ora(14551, "cannot perform a DML operation inside a query");
    switch (p->kind.action) {
    case Action::Ddl:
    case Action::CreateUnit:
    case Action::DropUnit:
    case Action::CreateSequence:
    case Action::AlterSequence:
    case Action::DropSequence:
    case Action::CreateSynonym:
    case Action::DropSynonym: checkObjectDdl(*p); break;
    default: break;
    }
    std::optional<DdlEvent> ddl;
    if (p->kind.action != Action::Query && p->kind.action != Action::Dml) ddl = ddlEventOf(*this, *p);
    if (ddl) fireDdlTriggers(*this, *ddl, "BEFORE");
    StatementResult r;
    {
        std::optional<DdlEventScope> inDdl;
        if (ddl) inDdl.emplace(plsqlEngine());
        r = runStatement(p, binds, cursor);
    }
    if (ddl) fireDdlTriggers(*this, *ddl, "AFTER");
    collectDbStats();
    return r;
}

StatementResult SandboxConnection::runStatement(const std::shared_ptr<PreparedSql>& p, std::vector<BindVariable>& binds, Cursor& cursor)
{
    switch (p->kind.action) {
    case Action::Query: return runQuery(*p, p, binds, cursor);
    case Action::Dml: return runDml(*p, binds);
    case Action::Ddl: return runDdl(*p, binds);
    case Action::Invalid: throw OracleError::ora(900, "invalid SQL statement", 0);
    case Action::Unsupported:
        throw OracleError::ora(3001, "unimplemented feature: this statement is not supported by the sandbox database", 0);
    default: return runSpecial(*p, binds, cursor);
    }
}

StatementResult SandboxConnection::runDml(PreparedSql& p, std::vector<BindVariable>& binds)
{
    auto returned = std::move(returnedRows);  // this statement's alone, not its triggers'
    returnedRows = nullptr;
    if (!p.steps.empty()) return runSteps(p, binds);
    sqlite3_stmt* st = p.shape ? p.shape->stmt : p.stmt;
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (p.shape) {
        // the statement has no bind variables of its own: its parameters are the lifted literals
        for (size_t k = 0; k < p.lifted.size(); ++k) {
            const Token& t = p.tokens.tokens[p.lifted[k]];
            int i = static_cast<int>(k + 1);
            if (t.kind == TokenKind::Number) sqlite3_bind_int64(st, i, std::strtoll(t.text.c_str(), nullptr, 10));
            else sqlite3_bind_text64(st, i, t.text.data(), t.text.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
    } else {
        bindParameters(st, binds, p);
    }
    beginIfNeeded();
    // A one-row INSERT ... VALUES is undone by SQLite itself when it fails: no savepoint needed,
    // unless a trigger may change other tables on the way.
    bool triggers = triggersExist(*this);
    bool savepoint = (!p.translation.identity || triggers) && !insideSqlCallback(*this);
    if (savepoint) statementSavepoint();
    if (triggers) {
        try {
            fireStatementTriggers(*this, p.tokens.tokens, "BEFORE");
        } catch (...) {
            rollbackSavepoint();
            throw;
        }
    }
    ctx_.interruptible = false;
    auto failure = [&](int rc, sqlite3_stmt* failed) {
        OracleError e = errorFor(rc, p);
        if (failed) sqlite3_reset(failed);
        if (failed && sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_FOREIGNKEY) e = namedForeignKeyError(*this, p, failed, e);
        return e;
    };
    // with row triggers on the table, SQLite's statement hands the rows over and they are written one by one
    std::optional<RowDml> byRow;
    if (triggers) byRow.emplace(*this, p.translation.sql);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (returned) returned(st);  // rows handed over come back from their one-row statements only
    }
    if (rc != SQLITE_DONE) {
        OracleError e = failure(rc, st);
        if (savepoint) rollbackSavepoint();
        throw e;
    }
    StatementResult r;
    r.functionCode = p.kind.functionCode;
    r.rowsProcessed = sqlite3_changes64(db_);
    stats_->value[stSortsMemory] += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_SORT, 1);
    stats_->value[stConsistentGets] += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
    sqlite3_reset(st);
    if (byRow) {
        try {
            r.rowsProcessed = byRow->finish(p, r.rowsProcessed, returned, failure);
        } catch (...) {
            if (savepoint) rollbackSavepoint();
            throw;
        }
    }
    byRow.reset();
    if (triggers) {
        try {
            fireStatementTriggers(*this, p.tokens.tokens, "AFTER");
        } catch (...) {
            rollbackSavepoint();
            throw;
        }
    }
    if (savepoint) releaseSavepoint();
    return r;
}

StatementResult SandboxConnection::runDdl(PreparedSql& p, std::vector<BindVariable>& binds)
{
    commitWork(false);
    const std::vector<Token>& t = p.tokens.tokens;
    inOwnTransaction([&] {
        if (p.kind.orReplace && p.kind.objectType == "VIEW") {
            size_t i = p.kind.nameToken;
            std::string name = t[i].kind == TokenKind::QuotedName ? "\"" + t[i].text + "\"" : t[i].text;
            if (t[i + 1].sym(".") && i + 2 < t.size()) name += "." + (t[i + 2].kind == TokenKind::QuotedName ? "\"" + t[i + 2].text + "\"" : t[i + 2].text);
            exec("DROP VIEW IF EXISTS " + name);
        }
        beforeTableDdl(*this, p);
        if (p.kind.objectType == "VIEW" && createViewOverTemporaryTables(*this, p)) return afterTableDdl(*this, p);
        sqlite3_stmt* st = nullptr;
        const std::string& sql = p.translation.sql;
        beginAuthorizing(sql);
        int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr);
        endAuthorizing();
        rc = placeUnplacedReads(rc);
        if (rc == SQLITE_AUTH && denial_.code) {
            sqlite3_finalize(st);
            throw denialError(p);
        }
        if (rc != SQLITE_OK) {
            OracleError e = errorFor(rc, p);
            sqlite3_finalize(st);
            throw e;
        }
        bindParameters(st, binds, p);
        ctx_.interruptible = true;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            OracleError e = errorFor(rc, p);
            sqlite3_finalize(st);
            throw e;
        }
        sqlite3_finalize(st);
        if (t.size() > 2 && t[0].is("DROP") && p.kind.objectType == "TABLE") {
            size_t i = p.kind.nameToken;
            std::string owner = ctx_.user, name = t[i].text;
            if (t[i + 1].sym(".")) { owner = t[i].text; name = t[i + 2].text; }
            sqlite3_stmt* del = nullptr;
            sqlite3_prepare_v2(db_, "DELETE FROM main.sbx_comments WHERE owner = ?1 AND table_name = ?2", -1, &del, nullptr);
            sqlite3_bind_text(del, 1, owner.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(del, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(del);
            sqlite3_finalize(del);
            forgetDroppedTable(*this, owner, name);
            dropTableTriggers(*this, owner, name);
        }
        if (t[0].is("DROP") && p.kind.objectType == "VIEW") {
            size_t i = p.kind.nameToken;
            bool dotted = i + 2 < t.size() && t[i + 1].sym(".");
            forgetTemporaryView(db_, dotted ? t[i].text : ctx_.user, t[dotted ? i + 2 : i].text);
            markNamesChanged();
        }
        afterTableDdl(*this, p);
    });
    StatementResult r;
    r.functionCode = p.kind.functionCode;
    return r;
}

StatementResult SandboxConnection::runSpecial(PreparedSql& p, std::vector<BindVariable>& binds, Cursor&)
{
    StatementResult r;
    r.functionCode = p.kind.functionCode;
    switch (p.kind.action) {
    case Action::Commit: commitWork(); return r;
    case Action::Rollback: rollbackWork(); return r;
    case Action::RollbackTo: return savepoint(p, true);
    case Action::Savepoint: return savepoint(p, false);
    case Action::AlterSession: return alterSession(p);
    case Action::CreateUser: return createUser(p);
    case Action::AlterUser: return alterUser(p);
    case Action::DropUser: return dropUser(p);
    case Action::CreateSequence: return createSequence(p, false);
    case Action::AlterSequence: return createSequence(p, true);
    case Action::DropSequence: return dropSequence(p);
    case Action::Comment: return comment(p);
    case Action::Grant: return grantOrRevoke(p, true);
    case Action::Revoke: return grantOrRevoke(p, false);
    case Action::Truncate: return truncate(p);
    case Action::AlterTable: return alterTable(*this, p);
    case Action::Explain: return explainPlan(p, binds);
    case Action::PlsqlBlock:
    case Action::Call: return runBlock(p, binds);
    case Action::CreateUnit: return createUnit(p);
    case Action::DropUnit: return dropUnit(p);
    case Action::CreateSynonym: return createSynonym(p);
    case Action::DropSynonym: return dropSynonym(p);
    case Action::CreateContext: return createContext(p);
    case Action::DropContext: return dropContext(p);
    case Action::Noop:
        if (p.kind.objectType == "TRIGGER" && p.tokens.tokens[0].is("ALTER")) return alterTrigger(p);
        if (p.tokens.tokens[0].is("ALTER") && (p.kind.objectType == "PROCEDURE" || p.kind.objectType == "FUNCTION" ||
                                               p.kind.objectType == "PACKAGE" || p.kind.objectType == "TYPE"))
            return compileUnit(p);
        if (p.tokens.tokens[0].is("LOCK") || p.tokens.tokens[0].is("ANALYZE")) return lockOrAnalyze(p);
        return r;
    default: throw OracleError::ora(900, "invalid SQL statement", 0);
    }
}

}  // namespace tvx::oracle::sandbox
