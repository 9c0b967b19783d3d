#include "oracle/drivers/sandbox/foreign_key_error.h"

#include <sqlite3.h>

#include "oracle/drivers/sandbox/catalog/constraint_catalog.h"
#include "oracle/drivers/sandbox/sandbox_connection.h"
#include "oracle/drivers/sandbox/statement_probe.h"

namespace tvx::oracle::sandbox {
namespace {

struct Candidate {
    std::string child;
    ConstraintDef fk;
};

// The table an INSERT, UPDATE or DELETE changes: owner and name.
std::pair<std::string, std::string> dmlTarget(const std::vector<Token>& t, const std::string& user)
{
    size_t i = 1;
    if (t[i].is("INTO") || t[i].is("FROM")) ++i;
    if (i + 2 < t.size() && t[i + 1].sym(".")) return {t[i].text, t[i + 2].text};
    return {user, t[i].text};
}

bool violated(sqlite3* db, const std::string& owner, const Candidate& c)
{
    std::string match, notNull;
    for (size_t k = 0; k < c.fk.columns.size() && k < c.fk.refColumns.size(); ++k) {
        if (k) { match += " AND "; notNull += " AND "; }
        match += "p." + quoteSqlName(c.fk.refColumns[k]) + " = c." + quoteSqlName(c.fk.columns[k]);
        notNull += "c." + quoteSqlName(c.fk.columns[k]) + " IS NOT NULL";
    }
    std::string q = "SELECT 1 FROM " + quoteSqlName(owner) + "." + quoteSqlName(c.child) + " c WHERE " + notNull +
                    " AND NOT EXISTS (SELECT 1 FROM " + quoteSqlName(owner) + "." + quoteSqlName(c.fk.refTable) + " p WHERE " +
                    match + ")";
    sqlite3_stmt* st = nullptr;
    bool found = sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return found;
}

// Runs `st` again with foreign keys checked at commit, then finds the broken one.
const Candidate* rerunAndFind(sqlite3* db, const std::string& owner, sqlite3_stmt* st, const std::vector<Candidate>& all)
{
    const Candidate* found = nullptr;
    probeStatement(db, st, "defer_foreign_keys", [&] {
        for (const Candidate& c : all)
            if (!found && violated(db, owner, c)) found = &c;
    });
    return found;
}

}  // namespace

OracleError namedForeignKeyError(SandboxConnection& c, const PreparedSql& p, sqlite3_stmt* st, const OracleError& e)
{
    const std::vector<Token>& t = p.tokens.tokens;
    if (t.size() < 3 || (e.code() != 2291 && e.code() != 2292)) return e;
    auto [owner, table] = dmlTarget(t, c.user());
    std::vector<Candidate> all;
    try {
        if (e.code() == 2291) {
            for (ConstraintDef& fk : constraintsOf(c.db(), owner, table))
                if (fk.type == 'R' && fk.enabled) all.push_back({table, fk});
        } else {
            for (auto& [child, fk] : referencesTo(c.db(), owner, table))
                if (fk.enabled) all.push_back({child, fk});
        }
    } catch (const OracleError&) {
        return e;
    }
    const Candidate* found = all.size() == 1 ? &all[0] : all.empty() ? nullptr : rerunAndFind(c.db(), owner, st, all);
    if (!found) return e;
    std::string name = owner + "." + found->fk.name;
    if (e.code() == 2291) return OracleError::ora(2291, "integrity constraint (" + name + ") violated - parent key not found", 0);
    return OracleError::ora(2292, "integrity constraint (" + name + ") violated - child record found", 0);
}

OracleError deferredForeignKeyError(sqlite3* db)
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> tables;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT DISTINCT owner, table_name FROM main.sbx_constraints WHERE constraint_type = 'R' "
                               "AND deferral = 'DEFERRED' AND status = 'ENABLED'", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    for (auto& [owner, table] : tables)
        for (ConstraintDef& fk : constraintsOf(db, owner, table))
            if (name.empty() && fk.type == 'R' && fk.deferral == "DEFERRED" && violated(db, owner, {table, fk}))
                name = owner + "." + fk.name;
    std::string broken = name.empty() ? "ORA-02291: integrity constraint violated - parent key not found"
                                      : "ORA-02291: integrity constraint (" + name + ") violated - parent key not found";
    return OracleError(2091, "ORA-02091: transaction rolled back\n" + broken, 0);
}

}  // namespace tvx::oracle::sandbox
