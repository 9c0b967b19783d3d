// Stored PL/SQL units: their source goes to dba_source line by line, the interpreter's parser
// "compiles" it, and the errors go to all_errors.
#include <sqlite3.h>

#include <optional>

#include "oracle/drivers/sandbox/plsql.h"
#include "oracle/drivers/sandbox/plsql/checker.h"
#include "oracle/drivers/sandbox/plsql/conditional_compilation.h"
#include "oracle/drivers/sandbox/plsql/parser.h"
#include "oracle/drivers/sandbox/plsql/runtime.h"
#include "oracle/drivers/sandbox/sandbox_connection.h"
#include "oracle/drivers/sandbox/sandbox_errors.h"

namespace tvx::oracle::sandbox {
namespace {

void bindText(sqlite3_stmt* st, int i, const std::string& s) { sqlite3_bind_text(st, i, s.c_str(), -1, SQLITE_TRANSIENT); }

void runStmt(sqlite3* db, const char* sql, std::initializer_list<std::string> texts)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) throw sqliteError(db, SQLITE_ERROR, ErrorContext{});
    int i = 1;
    for (const auto& t : texts) bindText(st, i++, t);
    int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) throw sqliteError(db, rc, ErrorContext{});
}

void storeErrors(sqlite3* db, const std::string& owner, const std::string& name, const std::string& type,
                 const std::vector<PlsqlSyntaxError>& errors)
{
    runStmt(db, "DELETE FROM main.sbx_errors WHERE owner = ?1 AND name = ?2 AND type = ?3", {owner, name, type});
    int seq = 1;
    for (const auto& e : errors) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO main.sbx_errors VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'ERROR', 103)", -1, &st, nullptr);
        bindText(st, 1, owner);
        bindText(st, 2, name);
        bindText(st, 3, type);
        sqlite3_bind_int(st, 4, seq++);
        sqlite3_bind_int(st, 5, e.line);
        sqlite3_bind_int(st, 6, e.position);
        bindText(st, 7, e.text);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
}

bool unitExists(sqlite3* db, const std::string& owner, const std::string& name, const std::string& type)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT 1 FROM main.sbx_objects WHERE owner = ?1 AND object_name = ?2 AND object_type = ?3", -1, &st, nullptr);
    bindText(st, 1, owner);
    bindText(st, 2, name);
    bindText(st, 3, type);
    bool exists = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return exists;
}

// ALTER kind [owner.]name ...: whose, which, and the token after the name.
struct AlterTarget {
    std::string owner, name;
    size_t next;
};

// ALTER ... COMPILE ... PLSQL_CCFLAGS = '...': the flags to compile with from now on.
std::optional<std::string> compileCcflags(const std::vector<Token>& t, size_t from)
{
    for (size_t i = from; i + 2 < t.size(); ++i)
        if (t[i].is("PLSQL_CCFLAGS") && t[i + 1].sym("=") && t[i + 2].kind == TokenKind::String) return t[i + 2].text;
    return std::nullopt;
}

AlterTarget alterTarget(const PreparedSql& p, const std::string& user)
{
    const auto& t = p.tokens.tokens;
    size_t at = p.kind.nameToken;
    if (t[at + 1].sym(".")) return {t[at].text, t[at + 2].text, at + 3};
    return {user, t[at].text, at + 1};
}

}  // namespace

std::string storedCcflags(sqlite3* db, const std::string& owner, const std::string& name, const std::string& type)
{
    sqlite3_stmt* st = nullptr;
    std::string flags;
    if (sqlite3_prepare_v2(db, "SELECT plsql_ccflags FROM main.sbx_unit_settings WHERE owner = ?1 AND name = ?2 AND type = ?3", -1,
                           &st, nullptr) == SQLITE_OK) {
        bindText(st, 1, owner);
        bindText(st, 2, name);
        bindText(st, 3, type);
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
            flags = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
    return flags;
}

// What compiling a unit's source finds: its syntax errors, then the names it uses that exist nowhere.
std::vector<PlsqlSyntaxError> SandboxConnection::compileErrors(const std::string& owner, const std::string& name,
                                                               const std::string& type, const std::string& source)
{
    auto errors = checkUnitSource(type, source);
    if (errors.empty() && type != "TYPE BODY") {
        std::unique_ptr<plsql::Unit> unit = plsql::parseUnit(type, source);  // it parsed above
        unit->owner = owner;
        unit->name = name;
        for (const auto& e : plsql::checkUnit(plsqlEngine(), owner, *unit)) {
            auto [line, col] = plsql::lineAndColumn(source, e.offset);
            errors.push_back(PlsqlSyntaxError{line, col, e.text});
        }
    }
    return errors;
}

// ALTER ... COMPILE, and a unit found invalid when it is called: compiled again from its stored
// source, as Oracle revalidates it. True when it is valid now.
bool SandboxConnection::recompileUnit(const std::string& owner, const std::string& name, const std::string& type)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "SELECT text FROM main.sbx_source WHERE owner = ?1 AND name = ?2 AND type = ?3 ORDER BY line", -1, &st,
                       nullptr);
    bindText(st, 1, owner);
    bindText(st, 2, name);
    bindText(st, 3, type);
    std::string source;
    while (sqlite3_step(st) == SQLITE_ROW) source += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    if (source.empty()) return false;
    plsql::CcflagsScope flags(storedCcflags(db_, owner, name, type));
    auto errors = compileErrors(owner, name, type, source);
    auto store = [&] {
        runStmt(db_, "UPDATE main.sbx_objects SET status = ?4 WHERE owner = ?1 AND object_name = ?2 AND object_type = ?3",
                {owner, name, type, errors.empty() ? "VALID" : "INVALID"});
        storeErrors(db_, owner, name, type, errors);
    };
    // called while a transaction is open, the new status goes with it
    if (sqlite3_get_autocommit(db_)) inOwnTransaction(store);
    else store();
    forgetUnit(owner, name);
    return errors.empty();
}

StatementResult SandboxConnection::compileUnit(PreparedSql& p)
{
    const auto& t = p.tokens.tokens;
    size_t nameAt = p.kind.nameToken;
    auto [owner, name, next] = alterTarget(p, ctx_.user);
    if (owner != ctx_.user && !admin_) throw OracleError::ora(1031, "insufficient privileges");
    if (!t[next].is("COMPILE")) throw OracleError::ora(922, "missing or invalid option", charOffset(p.text, t[next].begin));
    std::string type = p.kind.objectType;
    // COMPILE BODY, COMPILE SPECIFICATION; a package or type alone: both
    bool body = t[next + 1].is("BODY"), spec = t[next + 1].is("SPECIFICATION");
    commitWork(false);
    bool found = false;
    StatementResult r;
    r.functionCode = p.kind.functionCode;
    for (const std::string& which : {type, type + " BODY"}) {
        bool isBody = which != type;
        if ((isBody && (spec || (type != "PACKAGE" && type != "TYPE"))) || (!isBody && body)) continue;
        if (!unitExists(db_, owner, name, which)) continue;
        found = true;
        if (auto flags = compileCcflags(t, next + 1))
            inOwnTransaction([&] { runStmt(db_, "INSERT OR REPLACE INTO main.sbx_unit_settings VALUES (?1, ?2, ?3, ?4)", {owner, name, which, *flags}); });
        if (!recompileUnit(owner, name, which)) r.warningFlags = kWarningCompilationErrors;
    }
    if (!found) throw OracleError::ora(4043, "object " + name + " does not exist", charOffset(p.text, t[nameAt].begin));
    return r;
}

// This session's engine keeps parsed units and package state: a changed unit starts afresh.
void SandboxConnection::forgetUnit(const std::string& owner, const std::string& name)
{
    if (!plsql_) return;
    plsql_->forgetUnit(owner, name);
    plsql_->forgetTriggerCount();
}

bool SandboxConnection::mayExecute(const std::string& owner, const std::string& unit)
{
    if (owner == ctx_.user) return true;
    refreshPrivileges();
    return privileges_.object("EXECUTE", owner, unit, "EXECUTE ANY PROCEDURE");
}

StatementResult SandboxConnection::createUnit(PreparedSql& p)
{
    const auto& t = p.tokens.tokens;
    size_t typeToken = p.kind.nameToken - 1;
    if (p.kind.objectType.find(' ') != std::string::npos) --typeToken;  // PACKAGE BODY, TYPE BODY
    size_t nameAt = p.kind.nameToken;
    std::string owner = ctx_.user, name = t[nameAt].text;
    if (t[nameAt + 1].sym(".")) {
        owner = t[nameAt].text;
        name = t[nameAt + 2].text;
    }
    // another schema's trigger: checkObjectDdl has asked for CREATE ANY TRIGGER
    if (owner != ctx_.user && !admin_ && p.kind.objectType != "TRIGGER") throw OracleError::ora(1031, "insufficient privileges");
    std::string source = p.text.substr(t[typeToken].begin);
    while (!source.empty() && (source.back() == '\n' || source.back() == '\r' || source.back() == ' ')) source.pop_back();
    if (!source.empty() && source.back() == '/') source.pop_back();
    commitWork(false);
    std::string type = p.kind.objectType;
    const std::string ccflags = ctx_.sessionParameters.count("plsql_ccflags") ? ctx_.sessionParameters["plsql_ccflags"] : "";
    plsql::CcflagsScope flags(ccflags);
    auto errors = compileErrors(owner, name, type, source);
    inOwnTransaction([&] {
        runStmt(db_, "INSERT OR REPLACE INTO main.sbx_unit_settings VALUES (?1, ?2, ?3, ?4)", {owner, name, type, ccflags});
        if (!p.kind.orReplace) {
            if (unitExists(db_, owner, name, type)) throw OracleError::ora(955, "name is already used by an existing object", charOffset(p.text, t[nameAt].begin));
        }
        runStmt(db_, "DELETE FROM main.sbx_source WHERE owner = ?1 AND name = ?2 AND type = ?3", {owner, name, type});
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "INSERT INTO main.sbx_source VALUES (?1, ?2, ?3, ?4, ?5)", -1, &st, nullptr);
        size_t start = 0;
        int line = 1;
        while (start <= source.size()) {
            size_t nl = source.find('\n', start);
            std::string text = source.substr(start, nl == std::string::npos ? std::string::npos : nl - start + 1);
            bindText(st, 1, owner);
            bindText(st, 2, name);
            bindText(st, 3, type);
            sqlite3_bind_int(st, 4, line++);
            bindText(st, 5, text);
            sqlite3_step(st);
            sqlite3_reset(st);
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
        sqlite3_finalize(st);
        runStmt(db_,
                "INSERT OR REPLACE INTO main.sbx_objects VALUES (?1, ?2, ?3, ?4, datetime('now','localtime'), "
                "datetime('now','localtime'))",
                {owner, name, type, errors.empty() ? "VALID" : "INVALID"});
        if (type == "TRIGGER") {
            recordTrigger(*this, owner, name, source);  // an invalid one too: DML on its table then fails
        }
        storeErrors(db_, owner, name, type, errors);
    });
    forgetUnit(owner, name);
    StatementResult r;
    r.functionCode = p.kind.functionCode;
    if (!errors.empty()) r.warningFlags = kWarningCompilationErrors;
    return r;
}

StatementResult SandboxConnection::dropUnit(PreparedSql& p)
{
    const auto& t = p.tokens.tokens;
    size_t nameAt = p.kind.nameToken;
    std::string owner = ctx_.user, name = t[nameAt].text;
    if (t[nameAt + 1].sym(".")) {
        owner = t[nameAt].text;
        name = t[nameAt + 2].text;
    }
    commitWork(false);
    std::string type = p.kind.objectType;
    inOwnTransaction([&] {
        // dropping a package drops its body too
        const char* match = type == "PACKAGE" || type == "TYPE" ? "(type = ?3 OR type = ?3 || ' BODY')" : "type = ?3";
        std::string sources = std::string("DELETE FROM main.sbx_source WHERE owner = ?1 AND name = ?2 AND ") + match;
        std::string errs = std::string("DELETE FROM main.sbx_errors WHERE owner = ?1 AND name = ?2 AND ") + match;
        std::string objs = std::string("DELETE FROM main.sbx_objects WHERE owner = ?1 AND object_name = ?2 AND ") +
                           (type == "PACKAGE" || type == "TYPE" ? "(object_type = ?3 OR object_type = ?3 || ' BODY')" : "object_type = ?3");
        runStmt(db_, objs.c_str(), {owner, name, type});
        bool existed = sqlite3_changes(db_) > 0;
        runStmt(db_, sources.c_str(), {owner, name, type});
        runStmt(db_, errs.c_str(), {owner, name, type});
        if (type == "TRIGGER") forgetTrigger(*this, owner, name);
        if (!existed)
            throw OracleError::ora(4043, "object " + name + " does not exist", charOffset(p.text, t[nameAt].begin));
    });
    forgetUnit(owner, name);
    StatementResult r;
    r.functionCode = p.kind.functionCode;
    return r;
}

// ALTER TRIGGER name ENABLE | DISABLE | COMPILE: a disabled trigger keeps its source but fires no more.
StatementResult SandboxConnection::alterTrigger(PreparedSql& p)
{
    const auto& t = p.tokens.tokens;
    size_t nameAt = p.kind.nameToken;
    auto [owner, name, next] = alterTarget(p, ctx_.user);
    if (owner != ctx_.user && !admin_) throw OracleError::ora(1031, "insufficient privileges");
    std::string what = t[next].kind == TokenKind::Word ? t[next].text : "";
    if (what != "ENABLE" && what != "DISABLE" && what != "COMPILE")
        throw OracleError::ora(922, "missing or invalid option", charOffset(p.text, t[next].begin));
    commitWork(false);
    inOwnTransaction([&] {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "SELECT text FROM main.sbx_source WHERE owner = ?1 AND name = ?2 AND type = 'TRIGGER' ORDER BY line",
                           -1, &st, nullptr);
        bindText(st, 1, owner);
        bindText(st, 2, name);
        std::string source;
        while (sqlite3_step(st) == SQLITE_ROW) source += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        if (source.empty()) throw OracleError::ora(4080, "trigger '" + name + "' does not exist", charOffset(p.text, t[nameAt].begin));
        if (what == "COMPILE" && compileCcflags(t, next + 1))
            runStmt(db_, "INSERT OR REPLACE INTO main.sbx_unit_settings VALUES (?1, ?2, 'TRIGGER', ?3)", {owner, name, *compileCcflags(t, next + 1)});
        if (what == "COMPILE") return;  // compiled below, once this transaction is over
        setTriggerEnabled(*this, owner, name, what == "ENABLE");
    });
    forgetUnit(owner, name);
    StatementResult r;
    r.functionCode = p.kind.functionCode;
    if (what == "COMPILE" && !recompileUnit(owner, name, "TRIGGER")) r.warningFlags = kWarningCompilationErrors;
    return r;
}

StatementResult SandboxConnection::runBlock(PreparedSql& p, std::vector<BindVariable>& binds)
{
    // a failing block undoes its own changes, like any statement
    beginIfNeeded();
    exec("SAVEPOINT sbx_block");
    try {
        runPlsqlBlock(*this, p.text, binds);
    } catch (...) {
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK TO sbx_block; RELEASE sbx_block", nullptr, nullptr, nullptr);
        throw;
    }
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "RELEASE sbx_block", nullptr, nullptr, nullptr);
    StatementResult r;
    r.functionCode = p.kind.functionCode;
    r.rowsProcessed = 1;
    return r;
}

}  // namespace tvx::oracle::sandbox
