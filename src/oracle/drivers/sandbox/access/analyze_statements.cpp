// LOCK TABLE, ANALYZE and DBMS_STATS: each names a table (or index, or schema) that must exist
// and that the user may act on. Only names checked against the catalog, quoted, reach SQLite.
#include <sqlite3.h>

#include "oracle/drivers/sandbox/catalog/admin_words.h"
#include "oracle/drivers/sandbox/catalog/constraint_catalog.h"

namespace tvx::oracle::sandbox {
namespace {

bool schemaHas(sqlite3* db, const std::string& owner, const char* type, const std::string& name)
{
    if (!userExists(db, owner)) return false;
    std::string sql = "SELECT 1 FROM " + quoteSqlName(owner) + ".sqlite_master WHERE type = ?1 AND upper(name) = upper(?2)";
    sqlite3_stmt* st = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, type, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        found = sqlite3_step(st) == SQLITE_ROW;
    }
    sqlite3_finalize(st);
    return found;
}

}  // namespace

std::pair<std::string, std::string> SandboxConnection::resolveName(const std::string& owner, const std::string& name)
{
    // the current schema's own object, then a private synonym, then a public one
    const SynonymMap& map = synonymMap();
    if (!owner.empty()) {
        auto it = map.find(owner + "." + name);
        return it != map.end() ? std::make_pair(it->second.owner, it->second.object) : std::make_pair(owner, name);
    }
    auto it = map.find(name);
    if (it == map.end() || (it->second.isPublic && hasObjectNamed(ctx_.user, name))) return {ctx_.user, name};
    if (it->second.looping) throw OracleError::ora(1775, "looping chain of synonyms", 0);
    return {it->second.owner, it->second.object};
}

StatementResult SandboxConnection::lockOrAnalyze(PreparedSql& p)
{
    Words w(p);
    bool lock = w.accept("LOCK");
    if (!lock) w.skip(1);  // ANALYZE
    bool index = !lock && w.accept("INDEX");
    if (!index && !w.accept("TABLE")) return done(p.kind.functionCode);  // ANALYZE CLUSTER
    refreshPrivileges();
    do {
        int at = charOffset(p.text, w.peek().begin);
        auto [owner, name] = w.qualified("");
        std::tie(owner, name) = resolveName(owner, name);
        if (index) {
            // a key's index is named for its constraint
            Stmt key(db_, "SELECT 1 FROM main.sbx_constraints WHERE owner = ?1 AND constraint_name = ?2");
            bool exists = schemaHas(db_, owner, "index", name) || key.text(1, owner).text(2, name).row();
            if (!exists || !privileges_.maySee(owner, name))
                throw OracleError::ora(1418, "specified index does not exist", at);
            if (owner != ctx_.user && !privileges_.system("ANALYZE ANY")) throw OracleError::ora(1031, "insufficient privileges", at);
        } else if (lock) {
            // any object privilege on the table, or LOCK ANY TABLE
            if (!checkTableVisible(owner, name) && !privileges_.system("LOCK ANY TABLE"))
                throw OracleError::ora(942, "table or view does not exist", at);
        } else {
            checkTablePrivilege(owner, name, "ANALYZE ANY", at);
        }
    } while (lock && w.acceptSym(","));
    return done(p.kind.functionCode);
}

bool SandboxConnection::checkTableVisible(const std::string& owner, const std::string& table)
{
    bool exists = schemaHas(db_, owner, "table", table) || schemaHas(db_, owner, "view", table);
    return exists && privileges_.maySee(owner, table);
}

void SandboxConnection::gatherStats(const std::string& what, const std::string& owner, const std::string& name)
{
    refreshPrivileges();
    bool mayAnalyze = owner == ctx_.user || privileges_.system("ANALYZE ANY");
    std::string object = quoteSqlName(owner) + "." + quoteSqlName(name);
    if (what == "DATABASE") {
        if (!privileges_.system("ANALYZE ANY")) throw OracleError::ora(20000, "Insufficient privileges to analyze an object in Database", 0);
        exec("ANALYZE");
    } else if (what == "SCHEMA") {
        if (!userExists(db_, owner) || !mayAnalyze)
            throw OracleError::ora(20000, "Insufficient privileges to analyze an object in Schema", 0);
        exec("ANALYZE " + quoteSqlName(owner));
    } else if (what == "INDEX") {
        if (!schemaHas(db_, owner, "index", name) || !mayAnalyze)
            throw OracleError::ora(20000, "Unable to analyze INDEX " + object + ", insufficient privileges or does not exist", 0);
        exec("ANALYZE " + object);
    } else {
        if (!schemaHas(db_, owner, "table", name) || !mayAnalyze)
            throw OracleError::ora(20000, "Unable to analyze TABLE " + object + ", insufficient privileges or does not exist", 0);
        exec("ANALYZE " + object);
    }
}

}  // namespace tvx::oracle::sandbox
