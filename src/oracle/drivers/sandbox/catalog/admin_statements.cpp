// Statements the sandbox runs itself: users, sequences, comments, grants, TRUNCATE, ALTER
// SESSION and savepoints.
#include <sqlite3.h>

#include <filesystem>

#include "oracle/drivers/sandbox/functions/nls_territory.h"
#include "oracle/drivers/sandbox/functions/time_zones.h"
#include "oracle/drivers/sandbox/catalog/admin_words.h"
#include "oracle/drivers/sandbox/catalog/constraint_catalog.h"
#include "oracle/drivers/sandbox/catalog/temporary_tables.h"
#include "oracle/drivers/sandbox/access/identifiers.h"
#include "oracle/drivers/sandbox/access/password_hash.h"
#include "oracle/drivers/sandbox/sandbox_connection.h"
#include "oracle/drivers/sandbox/sandbox_errors.h"
#include "oracle/drivers/sandbox/store/sandbox_store.h"

namespace tvx::oracle::sandbox {
namespace {

// ALTER SESSION SET TIME_ZONE: LOCAL, DBTIMEZONE, an offset or a region of the zone database.
void checkTimeZone(const std::string& zone)
{
    if (iequals(zone, "LOCAL") || iequals(zone, "DBTIMEZONE")) return;
    try {
        zoneName(zone);
    } catch (const FormatError& e) {
        throw OracleError::ora(e.code, e.message);
    }
}

}  // namespace

void SandboxConnection::checkNewUserName(const Token& name, int offset)
{
    if (int code = identifierError(name, 1935))
        throw OracleError::ora(code, code == 972 ? "identifier is too long"
                                   : code == 1741 ? "illegal zero-length identifier"
                                                  : "missing user or role name",
                               offset);
    // SQLite knows schemas by their names without regard to letter case; MAIN and TEMP are its own
    std::string upper = upperAscii(name.text);
    Stmt s(db_, "SELECT 1 FROM main.sbx_users WHERE upper(username) = ?1");
    s.text(1, upper);
    if (s.row() || upper == "MAIN" || upper == "TEMP" || upper == "PUBLIC" || isRole(upper))
        throw OracleError::ora(1920, "user name '" + name.text + "' conflicts with another user or role name", offset);
}

StatementResult SandboxConnection::createUser(PreparedSql& p)
{
    Words w(p);
    w.skip(2);
    const Token& nameToken = w.peek();
    std::string user = w.name(1935, "missing user or role name");
    w.expect("IDENTIFIED", 922, "missing or invalid option");
    w.expect("BY", 922, "missing or invalid option");
    std::string password = w.password();
    std::string status = "OPEN";
    while (!w.atEnd()) {
        if (w.accept("ACCOUNT")) {
            if (w.accept("LOCK")) status = status == "EXPIRED" ? "EXPIRED & LOCKED" : "LOCKED";
            else w.expect("UNLOCK", 922, "missing or invalid option");
        } else if (w.accept("PASSWORD")) {
            w.expect("EXPIRE", 922, "missing or invalid option");
            status = status == "LOCKED" ? "EXPIRED & LOCKED" : "EXPIRED";
        } else if (w.accept("DEFAULT") || w.accept("TEMPORARY")) {
            w.expect("TABLESPACE", 922, "missing or invalid option");
            w.name();
        } else if (w.accept("QUOTA")) {
            if (!w.accept("UNLIMITED")) { w.next(); if (w.peek().kind == TokenKind::Word && !w.peek().is("ON")) w.next(); }
            w.expect("ON", 922, "missing or invalid option");
            w.name();
        } else if (w.accept("PROFILE")) {
            w.name();
        } else {
            w.fail(922, "missing or invalid option");
        }
    }
    refreshPrivileges();
    if (!privileges_.system("CREATE USER")) throw OracleError::ora(1031, "insufficient privileges");
    checkNewUserName(nameToken, charOffset(p.text, nameToken.begin));
    commitWork(false);
    if (schemas_.size() >= 10)
        throw OracleError::ora(1920, "the sandbox holds at most 10 users; drop one first");
    inOwnTransaction([&] {
        Stmt s(db_, "INSERT INTO main.sbx_users(username, password_hash, account_status, is_admin, user_id, created) "
                    "VALUES (?1, ?2, ?3, 0, (SELECT coalesce(max(user_id), 0) + 1 FROM main.sbx_users), datetime('now','localtime'))");
        s.text(1, user).text(2, hashPassword(password)).text(3, status).run();
    });
    store_->generation++;
    syncSchemas();
    return done(19);
}

StatementResult SandboxConnection::alterUser(PreparedSql& p)
{
    Words w(p);
    w.skip(2);
    std::string user = w.name(1935, "missing user or role name");
    std::string password;
    bool setPassword = false;
    std::string lockChange, expire;
    while (!w.atEnd()) {
        if (w.accept("IDENTIFIED")) {
            w.expect("BY", 922, "missing or invalid option");
            password = w.password();
            setPassword = true;
            if (w.accept("REPLACE")) w.password();
        } else if (w.accept("ACCOUNT")) {
            if (w.accept("LOCK")) lockChange = "LOCK";
            else { w.expect("UNLOCK", 922, "missing or invalid option"); lockChange = "UNLOCK"; }
        } else if (w.accept("PASSWORD")) {
            w.expect("EXPIRE", 922, "missing or invalid option");
            expire = "EXPIRE";
        } else if (w.accept("DEFAULT") || w.accept("TEMPORARY")) {
            w.expect("TABLESPACE", 922, "missing or invalid option");
            w.name();
        } else if (w.accept("QUOTA")) {
            while (!w.atEnd() && !w.accept("ON")) w.next();
            w.name();
        } else {
            w.fail(922, "missing or invalid option");
        }
    }
    refreshPrivileges();
    if ((user != ctx_.user || !lockChange.empty() || !expire.empty()) && !privileges_.system("ALTER USER"))
        throw OracleError::ora(1031, "insufficient privileges");
    commitWork(false);
    if (!userExists(db_, user)) throw OracleError::ora(1918, "user '" + user + "' does not exist", 11);
    Stmt cur(db_, "SELECT account_status FROM main.sbx_users WHERE username = ?1");
    cur.text(1, user);
    cur.row();
    std::string status = reinterpret_cast<const char*>(sqlite3_column_text(cur.st, 0));
    bool locked = status.find("LOCKED") != std::string::npos;
    bool expired = status.find("EXPIRED") != std::string::npos;
    if (lockChange == "LOCK") locked = true;
    if (lockChange == "UNLOCK") locked = false;
    if (setPassword) expired = false;
    if (expire == "EXPIRE") expired = true;
    std::string newStatus = expired && locked ? "EXPIRED & LOCKED" : expired ? "EXPIRED" : locked ? "LOCKED" : "OPEN";
    if (setPassword) {
        Stmt s(db_, "UPDATE main.sbx_users SET password_hash = ?2, account_status = ?3 WHERE username = ?1");
        s.text(1, user).text(2, hashPassword(password)).text(3, newStatus).run();
    } else {
        Stmt s(db_, "UPDATE main.sbx_users SET account_status = ?2 WHERE username = ?1");
        s.text(1, user).text(2, newStatus).run();
    }
    return done(53);
}

void SandboxConnection::changePassword(const std::string& userName, const std::string& oldPassword,
                                       const std::string& newPassword)
{
    std::string user = upperAscii(userName);
    if (user.size() >= 2 && user.front() == '"') user = userName.substr(1, userName.size() - 2);
    if (user.empty()) user = ctx_.user;
    refreshPrivileges();
    if (user != ctx_.user && !privileges_.system("ALTER USER")) throw OracleError::ora(1031, "insufficient privileges");
    Stmt cur(db_, "SELECT password_hash FROM main.sbx_users WHERE username = ?1");
    cur.text(1, user);
    if (!cur.row()) throw OracleError::ora(1918, "user '" + user + "' does not exist");
    std::string hash = reinterpret_cast<const char*>(sqlite3_column_text(cur.st, 0));
    if (user == ctx_.user && !verifyPassword(hash, oldPassword)) throw OracleError::ora(28008, "invalid old password");
    commitWork(false);
    Stmt s(db_, "UPDATE main.sbx_users SET password_hash = ?2, account_status = replace(replace(account_status, "
                "'EXPIRED & ', ''), 'EXPIRED', 'OPEN') WHERE username = ?1");
    s.text(1, user).text(2, hashPassword(newPassword)).run();
}

StatementResult SandboxConnection::dropUser(PreparedSql& p)
{
    Words w(p);
    w.skip(2);
    std::string user = w.name(1935, "missing user or role name");
    bool cascade = w.accept("CASCADE");
    w.end();
    refreshPrivileges();
    if (!privileges_.system("DROP USER")) throw OracleError::ora(1031, "insufficient privileges");
    commitWork(false);
    if (!userExists(db_, user)) throw OracleError::ora(1918, "user '" + user + "' does not exist", 10);
    if (user == ctx_.user) throw OracleError::ora(1940, "cannot drop a user that is currently connected");
    for (auto& s : store_->sessions())
        if (s->username == user) throw OracleError::ora(1940, "cannot drop a user that is currently connected");
    if (!cascade) {
        std::string sql = "SELECT count(*) FROM \"" + user + "\".sqlite_master";
        sqlite3_stmt* st = nullptr;
        long long objects = 0;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            objects = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        if (objects > 0) throw OracleError::ora(1922, "CASCADE must be specified to drop '" + user + "'");
    }
    inOwnTransaction([&] {
        for (const char* sql : {"DELETE FROM main.sbx_users WHERE username = ?1", "DELETE FROM main.sbx_source WHERE owner = ?1",
                                "DELETE FROM main.sbx_errors WHERE owner = ?1", "DELETE FROM main.sbx_objects WHERE owner = ?1",
                                "DELETE FROM main.sbx_comments WHERE owner = ?1", "DELETE FROM main.sbx_sequences WHERE owner = ?1",
                                "DELETE FROM main.sbx_grants WHERE owner = ?1 OR grantee = ?1",
                                "DELETE FROM main.sbx_constraints WHERE owner = ?1",
                                "DELETE FROM main.sbx_cons_columns WHERE owner = ?1",
                                "DELETE FROM main.sbx_identity WHERE owner = ?1",
                                "DELETE FROM main.sbx_synonyms WHERE owner = ?1"}) {
            Stmt s(db_, sql);
            s.text(1, user).run();
        }
        dropUntracedGrants(db_);  // what the user granted on goes with the user
    });
    synonymsDirty_ = true;
    std::string detach = "DETACH DATABASE \"" + user + "\"";
    sqlite3_exec(db_, detach.c_str(), nullptr, nullptr, nullptr);
    std::erase(schemas_, user);
    {
        std::error_code ec;
        std::string file = store_->schemaLocation(user);  // a name the sandbox derived, inside its folder
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix, ec);
    }
    store_->generation++;
    generation_ = -1;
    privilegesDirty_ = true;
    syncSchemas();
    return done(11);
}

namespace {

// A limit too large for 64 bits keeps its digits, so the catalog shows what was written.
void bindLimit(Stmt& s, int i, long long value, const std::string& text)
{
    if (text.empty()) s.integer(i, value);
    else s.text(i, text);
}

}  // namespace

StatementResult SandboxConnection::createSequence(PreparedSql& p, bool alter)
{
    Words w(p);
    w.skip(2);
    auto [owner, name] = w.qualified(ctx_.user, 2277, "invalid sequence name");
    long long start = 1, increment = 1, minValue = 1, maxValue = 0, cache = 20;
    bool cycle = false, hasStart = false, hasMin = false, hasMax = false;
    std::string minText, maxText;  // limits beyond 64 bits, as written
    while (!w.atEnd()) {
        if (w.accept("START")) { w.expect("WITH", 922, "missing or invalid option"); start = w.integer(); hasStart = true; }
        else if (w.accept("INCREMENT")) { w.expect("BY", 922, "missing or invalid option"); increment = w.integer(); }
        else if (w.accept("MINVALUE")) { minValue = w.limit(minText); hasMin = true; }
        else if (w.accept("MAXVALUE")) { maxValue = w.limit(maxText); hasMax = true; }
        else if (w.accept("NOMINVALUE") || w.accept("NOMAXVALUE") || w.accept("ORDER") || w.accept("NOORDER") || w.accept("NOCACHE")) {}
        else if (w.accept("CACHE")) cache = w.integer();
        else if (w.accept("CYCLE")) cycle = true;
        else if (w.accept("NOCYCLE")) cycle = false;
        else w.fail(933, "SQL command not properly ended");
    }
    if (increment == 0) throw OracleError::ora(4002, "INCREMENT must be a non-zero integer");
    if (increment < 0 && !hasMax) maxValue = -1;
    if (increment < 0 && !hasMin) minValue = -999999999999999LL;
    if (!hasStart) start = increment > 0 ? minValue : maxValue;
    if (owner != ctx_.user && !admin_) throw OracleError::ora(1031, "insufficient privileges");
    commitWork(false);
    std::string key = owner + "." + name;
    Stmt exists(db_, "SELECT 1 FROM main.sbx_sequences WHERE owner = ?1 AND name = ?2");
    exists.text(1, owner).text(2, name);
    bool found = exists.row();
    if (alter) {
        if (!found) throw OracleError::ora(2289, "sequence does not exist", charOffset(p.text, p.tokens.tokens[2].begin));
        Stmt s(db_, "UPDATE main.sbx_sequences SET increment_by = ?3, min_value = CASE WHEN ?6 THEN ?4 ELSE min_value END, "
                    "max_value = CASE WHEN ?7 THEN ?5 ELSE max_value END, cycle_flag = ?8 WHERE owner = ?1 AND name = ?2");
        s.text(1, owner).text(2, name).integer(3, increment);
        bindLimit(s, 4, minValue, minText);
        bindLimit(s, 5, maxValue, maxText);
        s.integer(6, hasMin).integer(7, hasMax).integer(8, cycle).run();
        return done(14);
    }
    if (found) throw OracleError::ora(955, "name is already used by an existing object", charOffset(p.text, p.tokens.tokens[2].begin));
    Stmt s(db_, "INSERT INTO main.sbx_sequences VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    s.text(1, owner).text(2, name);
    sqlite3_bind_int64(s.st, 3, start - increment);
    s.integer(4, increment);
    bindLimit(s, 5, increment > 0 ? std::min(minValue, start) : minValue, minText);
    bindLimit(s, 6, maxValue, maxText);
    s.integer(7, cycle).integer(8, cache).run();
    {
        std::lock_guard lock(store_->sequenceMutex);
        store_->sequenceLast.erase(key);
    }
    return done(13);
}

StatementResult SandboxConnection::dropSequence(PreparedSql& p)
{
    Words w(p);
    w.skip(2);
    auto [owner, name] = w.qualified(ctx_.user, 2277, "invalid sequence name");
    w.end();
    commitWork(false);
    Stmt s(db_, "DELETE FROM main.sbx_sequences WHERE owner = ?1 AND name = ?2");
    s.text(1, owner).text(2, name).run();
    if (sqlite3_changes(db_) == 0)
        throw OracleError::ora(2289, "sequence does not exist", charOffset(p.text, p.tokens.tokens[2].begin));
    std::lock_guard lock(store_->sequenceMutex);
    store_->sequenceLast.erase(owner + "." + name);
    ctx_.sequenceCurrent.erase(owner + "." + name);
    return done(16);
}

StatementResult SandboxConnection::comment(PreparedSql& p)
{
    Words w(p);
    w.skip(1);
    w.expect("ON", 905, "missing keyword");
    bool column = false;
    if (w.accept("COLUMN")) column = true;
    else if (!w.accept("TABLE")) w.fail(905, "missing keyword");
    size_t nameAt = w.index();
    std::vector<std::string> parts = {w.name()};
    while (w.acceptSym(".")) parts.push_back(w.name(904, "invalid identifier"));
    w.expect("IS", 905, "missing keyword");
    std::string text = w.peek().is("NULL") ? (w.next(), std::string()) : w.string();
    w.end();
    std::string owner = ctx_.user, table, col;
    if (column) {
        if (parts.size() < 2) throw OracleError::ora(904, "invalid identifier", charOffset(p.text, p.tokens.tokens[nameAt].begin));
        col = parts.back();
        table = parts[parts.size() - 2];
        if (parts.size() > 2) owner = parts[0];
    } else {
        table = parts.back();
        if (parts.size() > 1) owner = parts[0];
    }
    commitWork(false);
    checkTablePrivilege(owner, table, "COMMENT ANY TABLE", charOffset(p.text, p.tokens.tokens[nameAt].begin));
    // the table (and column) must exist
    std::string check = "SELECT " + (column ? "\"" + col + "\"" : std::string("1")) + " FROM \"" + owner + "\".\"" + table + "\" WHERE 0";
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, check.c_str(), -1, &st, nullptr);
    sqlite3_finalize(st);
    if (rc != SQLITE_OK) {
        std::string msg = sqlite3_errmsg(db_);
        if (msg.rfind("no such column", 0) == 0)
            throw OracleError::ora(904, "\"" + col + "\": invalid identifier", charOffset(p.text, p.tokens.tokens[nameAt].begin));
        throw OracleError::ora(942, "table or view does not exist", charOffset(p.text, p.tokens.tokens[nameAt].begin));
    }
    Stmt s(db_, "INSERT OR REPLACE INTO main.sbx_comments VALUES (?1, ?2, ?3, ?4)");
    s.text(1, owner).text(2, table).text(3, col);
    if (text.empty()) sqlite3_bind_null(s.st, 4);
    else s.text(4, text);
    s.run();
    return done(38);
}

StatementResult SandboxConnection::truncate(PreparedSql& p)
{
    Words w(p);
    w.skip(1);
    if (!w.accept("TABLE")) w.fail(903, "invalid table name");
    size_t at = w.index();
    auto [owner, table] = w.qualified(ctx_.user);
    while (!w.atEnd()) w.next();  // DROP STORAGE, REUSE STORAGE
    commitWork(false);
    checkTablePrivilege(owner, table, "DROP ANY TABLE", charOffset(p.text, p.tokens.tokens[at].begin));
    std::string copy = temporaryCopy(db_, owner, table);
    std::string sql = copy.empty() ? "DELETE FROM \"" + owner + "\".\"" + table + "\"" : "DELETE FROM temp." + quoteSqlName(copy);
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = sqlite3_errmsg(db_);
        if (msg.find("no such table") != std::string::npos || msg.find("unknown database") != std::string::npos)
            throw OracleError::ora(942, "table or view does not exist", charOffset(p.text, p.tokens.tokens[at].begin));
        throw errorFor(rc, p);
    }
    return done(85);
}

StatementResult SandboxConnection::alterSession(PreparedSql& p)
{
    Words w(p);
    w.skip(2);
    if (!w.accept("SET")) {
        while (!w.atEnd()) w.next();  // ENABLE/DISABLE ... accepted
        return done(52);
    }
    while (!w.atEnd()) {
        std::string name = w.name(922, "missing or invalid option");
        if (!w.acceptSym("=")) w.fail(922, "missing or invalid option");
        const Token& v = w.next();
        std::string value = v.kind == TokenKind::String ? v.text : std::string(p.text.substr(v.begin, v.end - v.begin));
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "nls_territory") {
            auto t = territoryFormats(value);
            if (!t) throw OracleError::ora(12705, "Cannot access NLS data files or invalid environment specified");
            ctx_.nlsTerritory = t->territory;
            ctx_.nlsDateFormat = t->dateFormat;
            ctx_.nlsTimestampFormat = t->timestampFormat;
            value = t->territory;
            ctx_.sessionParameters.erase("nls_date_format");
            ctx_.sessionParameters.erase("nls_timestamp_format");
        } else if (lower == "nls_date_format") ctx_.nlsDateFormat = value;
        else if (lower == "nls_timestamp_format") ctx_.nlsTimestampFormat = value;
        else if (lower == "time_zone") checkTimeZone(value);
        else if (lower == "current_schema") setCurrentSchema(v.kind == TokenKind::QuotedName ? v.text : upperAscii(value));
        ctx_.sessionParameters[lower] = value;
    }
    return done(52);
}

// Names without an owner now mean `schema`'s objects. Taken only by a DBA session: the sandbox's
// access checks let a session use its current schema's objects as its own.
void SandboxConnection::setCurrentSchema(const std::string& schema)
{
    if (schema == ctx_.user) return;
    if (!admin_) throw OracleError::ora(1031, "insufficient privileges");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "SELECT 1 FROM main.sbx_users WHERE username = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, schema.c_str(), -1, SQLITE_TRANSIENT);
    bool exists = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    if (!exists) throw OracleError::ora(1435, "user does not exist");
    // a query leaves a read transaction open; only changes not yet committed stand in the way
    if (!sqlite3_get_autocommit(db_) && sqlite3_txn_state(db_, nullptr) == SQLITE_TXN_WRITE)
        throw OracleError::ora(3001, "unimplemented feature: the sandbox changes the current schema only outside a transaction");
    if (!sqlite3_get_autocommit(db_)) exec("COMMIT");
    ctx_.user = schema;
    lru_.clear();
    cache_.clear();
    shapes_.clear();
    plsql_.reset();
    // SQLite finds a name without a schema in the first attached file that has it: the current
    // schema's file goes first
    for (const std::string& s : schemas_) exec("DETACH DATABASE \"" + s + "\"");
    schemas_.clear();
    generation_ = -1;
    syncSchemas();
}

StatementResult SandboxConnection::savepoint(PreparedSql& p, bool rollbackTo)
{
    Words w(p);
    w.skip(1);
    if (rollbackTo) {
        w.accept("WORK");
        w.expect("TO", 905, "missing keyword");
        w.accept("SAVEPOINT");
    }
    std::string name = w.name(2181, "invalid option to ROLLBACK WORK");
    w.end();
    std::string quoted = "\"SP_" + name + "\"";
    if (rollbackTo) {
        if (sqlite3_get_autocommit(db_))
            throw OracleError::ora(1086, "savepoint '" + name + "' never established in this session or is invalid");
        std::string sql = "ROLLBACK TO " + quoted;
        int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw OracleError::ora(1086, "savepoint '" + name + "' never established in this session or is invalid");
        if (temporaryTablesMapped_) synonymsDirty_ = true;
        return done(55);
    }
    beginIfNeeded();
    exec("SAVEPOINT " + quoted);
    return done(56);
}

}  // namespace tvx::oracle::sandbox
