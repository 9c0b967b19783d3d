// CREATE [OR REPLACE] [PUBLIC] SYNONYM and DROP [PUBLIC] SYNONYM, kept in the catalog table
// sbx_synonyms (owner PUBLIC for public ones); and the session's map of the names they give,
// which the translator uses (rewrite_synonyms.cpp). A synonym grants nothing: the statement
// that uses one needs the privileges on the object it stands for.
#include <sqlite3.h>

#include <algorithm>

#include "oracle/drivers/sandbox/catalog/constraint_catalog.h"
#include "oracle/drivers/sandbox/sandbox_connection.h"
#include "oracle/drivers/sandbox/sandbox_errors.h"
#include "oracle/drivers/sandbox/catalog/synonyms.h"
#include "oracle/drivers/sandbox/catalog/temporary_tables.h"

namespace tvx::oracle::sandbox {
namespace {

bool isName(const Token& t) { return t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName; }

bool rowExists(sqlite3* db, const std::string& sql, const std::string& a, const std::string& b)
{
    sqlite3_stmt* st = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, a.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, b.c_str(), -1, SQLITE_TRANSIENT);
        found = sqlite3_step(st) == SQLITE_ROW;
    }
    sqlite3_finalize(st);
    return found;
}

// [owner.]name at token i: the owner (or `fallback`) and the index after the name.
struct QualifiedName {
    std::string owner, name;
    size_t at = 0, end = 0;
};

QualifiedName qualified(const PreparedSql& p, size_t i, const std::string& fallback)
{
    const std::vector<Token>& t = p.tokens.tokens;
    if (i >= t.size() || !isName(t[i])) throw OracleError::ora(903, "invalid table name", charOffset(p.text, t[std::min(i, t.size() - 1)].begin));
    QualifiedName q{fallback, t[i].text, i, i + 1};
    if (t[i + 1].sym(".") && i + 2 < t.size() && isName(t[i + 2])) {
        q.owner = t[i].text;
        q.name = t[i + 2].text;
        q.end = i + 3;
    }
    return q;
}

}  // namespace

bool SandboxConnection::hasObjectNamed(const std::string& owner, const std::string& name)
{
    if (std::find(schemas_.begin(), schemas_.end(), owner) != schemas_.end() &&
        rowExists(db_, "SELECT 1 FROM " + quoteSqlName(owner) + ".sqlite_master WHERE name = ?2 AND type IN ('table', 'view')",
                  owner, name))
        return true;
    return rowExists(db_, "SELECT 1 FROM main.sbx_sequences WHERE owner = ?1 AND name = ?2", owner, name) ||
           rowExists(db_, "SELECT 1 FROM main.sbx_objects WHERE owner = ?1 AND object_name = ?2 AND object_type <> 'SYNONYM'", owner,
                     name);
}

StatementResult SandboxConnection::createSynonym(PreparedSql& p)
{
    const std::vector<Token>& t = p.tokens.tokens;
    bool isPublic = false;
    for (size_t i = 1; i < p.kind.nameToken; ++i) isPublic = isPublic || t[i].is("PUBLIC");
    QualifiedName syn = qualified(p, p.kind.nameToken, isPublic ? "PUBLIC" : ctx_.user);
    int at = charOffset(p.text, t[syn.at].begin);
    if (!t[syn.end].is("FOR")) throw OracleError::ora(905, "missing keyword", charOffset(p.text, t[syn.end].begin));
    QualifiedName target = qualified(p, syn.end + 1, ctx_.user);
    if (t[target.end].sym("@"))
        throw OracleError::ora(2019, "connection description for remote database not found", charOffset(p.text, t[target.end].begin));
    if (t[target.end].kind != TokenKind::End)
        throw OracleError::ora(933, "SQL command not properly ended", charOffset(p.text, t[target.end].begin));
    refreshPrivileges();
    if (isPublic && !privileges_.system("CREATE PUBLIC SYNONYM")) throw OracleError::ora(1031, "insufficient privileges", at);
    // the dictionary views and the session's v$ tables are public names already (Oracle keeps
    // them as public synonyms of SYS): a synonym of that name would hide them from everyone
    if (isPublic && (syn.name == "DUAL" || dictionaryViews_.count(syn.name) ||
                     rowExists(db_, "SELECT 1 FROM temp.sqlite_master WHERE upper(name) = ?1 AND ?2 = ?2", syn.name, "")))
        throw OracleError::ora(955, "name is already used by an existing object", at);
    if (syn.owner == target.owner && syn.name == target.name)
        throw OracleError::ora(1471, "cannot create a synonym with same name as object", at);
    bool exists = rowExists(db_, "SELECT 1 FROM main.sbx_synonyms WHERE owner = ?1 AND synonym_name = ?2", syn.owner, syn.name);
    if ((exists && !p.kind.orReplace) || (!isPublic && hasObjectNamed(syn.owner, syn.name)))
        throw OracleError::ora(955, "name is already used by an existing object", at);
    commitWork(false);
    inOwnTransaction([&] {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO main.sbx_synonyms VALUES (?1, ?2, ?3, ?4, NULL)", -1, &st, nullptr);
        for (int k = 0; k < 4; ++k) {
            const std::string& v = k == 0 ? syn.owner : k == 1 ? syn.name : k == 2 ? target.owner : target.name;
            sqlite3_bind_text(st, k + 1, v.c_str(), -1, SQLITE_TRANSIENT);
        }
        int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) throw sqliteError(db_, rc, ErrorContext{});
        sqlite3_prepare_v2(db_,
                           "INSERT OR REPLACE INTO main.sbx_objects VALUES (?1, ?2, 'SYNONYM', 'VALID', "
                           "datetime('now','localtime'), datetime('now','localtime'))",
                           -1, &st, nullptr);
        sqlite3_bind_text(st, 1, syn.owner.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, syn.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
    });
    synonymsDirty_ = true;
    StatementResult r;
    r.functionCode = p.kind.functionCode;
    return r;
}

StatementResult SandboxConnection::dropSynonym(PreparedSql& p)
{
    const std::vector<Token>& t = p.tokens.tokens;
    bool isPublic = p.kind.nameToken > 2 && t[1].is("PUBLIC");
    QualifiedName syn = qualified(p, p.kind.nameToken, isPublic ? "PUBLIC" : ctx_.user);
    int at = charOffset(p.text, t[syn.at].begin);
    size_t end = syn.end + (t[syn.end].is("FORCE") ? 1 : 0);
    if (t[end].kind != TokenKind::End) throw OracleError::ora(933, "SQL command not properly ended", charOffset(p.text, t[end].begin));
    refreshPrivileges();
    if (isPublic && !privileges_.system("DROP PUBLIC SYNONYM")) throw OracleError::ora(1031, "insufficient privileges", at);
    if (!rowExists(db_, "SELECT 1 FROM main.sbx_synonyms WHERE owner = ?1 AND synonym_name = ?2", syn.owner, syn.name)) {
        if (isPublic) throw OracleError::ora(1432, "public synonym to be dropped does not exist", at);
        throw OracleError::ora(1434, "private synonym to be dropped does not exist", at);
    }
    commitWork(false);
    inOwnTransaction([&] {
        for (const char* sql : {"DELETE FROM main.sbx_synonyms WHERE owner = ?1 AND synonym_name = ?2",
                                "DELETE FROM main.sbx_objects WHERE owner = ?1 AND object_name = ?2 AND object_type = 'SYNONYM'"}) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
            sqlite3_bind_text(st, 1, syn.owner.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, syn.name.c_str(), -1, SQLITE_TRANSIENT);
            int rc = sqlite3_step(st);
            sqlite3_finalize(st);
            if (rc != SQLITE_DONE) throw sqliteError(db_, rc, ErrorContext{});
        }
    });
    synonymsDirty_ = true;
    StatementResult r;
    r.functionCode = p.kind.functionCode;
    return r;
}

SynonymMap SandboxConnection::readSynonyms(const std::string& user)
{
    std::vector<SynonymRow> rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT owner, synonym_name, table_owner, table_name FROM main.sbx_synonyms", -1, &st, nullptr) ==
        SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
            SynonymRow r;
            for (int k = 0; k < 4; ++k) {
                const unsigned char* v = sqlite3_column_text(st, k);
                (k == 0 ? r.owner : k == 1 ? r.name : k == 2 ? r.targetOwner : r.targetName) = v ? reinterpret_cast<const char*>(v) : "";
            }
            rows.push_back(std::move(r));
        }
    sqlite3_finalize(st);
    SynonymMap map = resolveSynonyms(rows, user);
    if (!identities_.empty() && std::find(schemas_.begin(), schemas_.end(), user) != schemas_.end()) {
        // running with another user's rights: SQLite would look for a name without its schema in
        // the session's own schema first, so the owner's tables and views are named with it
        std::string sql = "SELECT name FROM " + quoteSqlName(user) + ".sqlite_master WHERE type IN ('table', 'view')";
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) {
                std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                map[name] = SynonymTarget{user, name, false, false};
            }
        sqlite3_finalize(st);
    }
    // after the owner's own names: a temporary table's rows are in the session's copy
    mapTemporaryTables(db_, user, map, emptiedAtCommit_);
    temporaryTablesMapped_ = std::any_of(map.begin(), map.end(), [](const auto& m) { return m.second.owner == "temp"; });
    return map;
}

void SandboxConnection::refreshSynonyms()
{
    if (!synonymsDirty_ && synonymsVersion_ == privilegesVersion_) return;
    SynonymMap fresh = readSynonyms(ctx_.user);
    if (fresh != synonyms_) {
        // translations made before name other objects now
        lru_.clear();
        cache_.clear();
        shapes_.clear();
        synonyms_ = std::move(fresh);
    }
    synonymsVersion_ = privilegesVersion_;
    synonymsDirty_ = false;
}

}  // namespace tvx::oracle::sandbox
