// GRANT and REVOKE of object privileges, system privileges and roles, checked as Oracle checks
// them: an object privilege is granted by the owner or by a holder of it WITH GRANT OPTION, a
// system privilege or role by a holder WITH ADMIN OPTION (or the DBA role); a revoke takes back
// only what the revoker granted, and with it what was granted on from that grant.
#include <sqlite3.h>

#include <map>
#include <set>

#include "oracle/drivers/sandbox/catalog/admin_words.h"
#include "oracle/drivers/sandbox/access/privileges.h"
#include "oracle/drivers/sandbox/plsql/checker.h"

namespace tvx::oracle::sandbox {
namespace {

struct GrantStatement {
    std::vector<std::string> privileges;
    size_t privilegeAt = 0;  // token of the first privilege
    bool onObject = false;
    std::string owner, object;
    size_t objectAt = 0;
    std::vector<std::string> grantees;
    bool withOption = false;
};

GrantStatement parseGrant(Words& w, bool grant, const std::string& user)
{
    GrantStatement g;
    w.skip(1);
    g.privilegeAt = w.index();
    std::string current;
    while (!w.atEnd() && !w.peek().is("ON") && !w.peek().is(grant ? "TO" : "FROM")) {
        const Token& t = w.next();
        if (t.sym(",")) {
            g.privileges.push_back(current);
            current.clear();
            continue;
        }
        if (t.kind != TokenKind::Word) w.fail(990, "missing or invalid privilege");
        current += (current.empty() ? "" : " ") + t.text;
    }
    if (!current.empty()) g.privileges.push_back(current);
    for (const std::string& p : g.privileges)
        if (p.empty()) w.fail(990, "missing or invalid privilege");
    if (g.privileges.empty()) w.fail(990, "missing or invalid privilege");
    if (w.accept("ON")) {
        g.onObject = true;
        g.objectAt = w.index();
        std::tie(g.owner, g.object) = w.qualified(user);
    }
    w.expect(grant ? "TO" : "FROM", grant ? 941 : 946, grant ? "missing TO keyword" : "missing FROM keyword");
    g.grantees = {w.name(987, "missing or invalid username(s)")};
    while (w.acceptSym(",")) g.grantees.push_back(w.name(987, "missing or invalid username(s)"));
    if (grant && w.accept("WITH")) {
        if (!(w.accept("GRANT") || w.accept("ADMIN"))) w.fail(905, "missing keyword");
        w.expect("OPTION", 905, "missing keyword");
        g.withOption = true;
    }
    w.end();
    return g;
}

// TABLE, VIEW, SEQUENCE, PROCEDURE ... of an object, or "" when there is none.
std::string objectType(sqlite3* db, const std::string& owner, const std::string& name)
{
    // the packages the sandbox supplies, which install scripts grant on, and some of the server's
    // own that they grant on too, whose calls then fail as unknown
    static const std::set<std::string> alsoGranted = {"DBMS_XMLGEN", "DBMS_METADATA", "DBMS_DDL", "DBMS_XPLAN",
                                                      "DBMS_ROWID", "DBMS_PROFILER", "DBMS_FLASHBACK"};
    if (owner == "SYS" && (plsql::isSuppliedPackage(name) || alsoGranted.count(name))) return "PACKAGE";
    if (!userExists(db, owner)) return "";
    std::string sql = "SELECT upper(type) FROM \"" + owner + "\".sqlite_master WHERE type IN ('table', 'view') AND upper(name) = ?1";
    sqlite3_stmt* st = nullptr;
    std::string type;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) type = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
    if (!type.empty()) return type;
    Stmt s(db, "SELECT 'SEQUENCE' FROM main.sbx_sequences WHERE owner = ?1 AND name = ?2 UNION ALL "
               "SELECT object_type FROM main.sbx_objects WHERE owner = ?1 AND object_name = ?2 AND object_type NOT LIKE '% BODY'");
    s.text(1, owner).text(2, name);
    return s.row() ? reinterpret_cast<const char*>(sqlite3_column_text(s.st, 0)) : "";
}

// ALL [PRIVILEGES] stands for every privilege the object type has.
std::vector<std::string> expandAll(const std::vector<std::string>& privileges, const std::string& type)
{
    std::vector<std::string> out;
    for (const std::string& p : privileges) {
        if (p == "ALL" || p == "ALL PRIVILEGES")
            for (const std::string& each : allObjectPrivileges(type)) out.push_back(each);
        else out.push_back(p);
    }
    return out;
}

void refuseSelfGrant(const std::vector<std::string>& grantees, const std::string& user)
{
    for (const std::string& g : grantees)
        if (g == user) throw OracleError::ora(1749, "you may not GRANT/REVOKE privileges to/from yourself");
}

}  // namespace

void dropUntracedGrants(sqlite3* db)
{
    // who may grant any object privilege: the creator, the DBA role, GRANT ANY OBJECT PRIVILEGE
    std::set<std::string> roots;
    {
        Stmt s(db, "SELECT username FROM main.sbx_users WHERE is_admin = 1 UNION SELECT grantee FROM main.sbx_grants "
                   "WHERE coalesce(owner, '') = '' AND privilege IN ('DBA', 'GRANT ANY OBJECT PRIVILEGE')");
        while (s.row()) roots.insert(reinterpret_cast<const char*>(sqlite3_column_text(s.st, 0)));
    }
    struct Grant {
        long long rowid;
        std::string grantor, grantee, key;
        bool grantable, traced = false;
    };
    std::vector<Grant> grants;
    std::map<std::string, std::set<std::string>> holders;  // per privilege and object: who may grant it on
    {
        Stmt s(db, "SELECT rowid, grantor, grantee, privilege || ' ' || owner || '.' || object_name, owner, grantable = 'YES' "
                   "FROM main.sbx_grants WHERE coalesce(owner, '') <> ''");
        auto text = [&](int k) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s.st, k))); };
        while (s.row()) {
            grants.push_back({sqlite3_column_int64(s.st, 0), text(1), text(2), text(3), sqlite3_column_int(s.st, 5) != 0});
            holders[grants.back().key].insert(text(4));
        }
    }
    // a grant holds while its grantor does: the owner, a root, or a holder WITH GRANT OPTION
    for (bool changed = true; changed;) {
        changed = false;
        for (Grant& g : grants) {
            if (g.traced || (!roots.count(g.grantor) && !holders[g.key].count(g.grantor))) continue;
            g.traced = changed = true;
            if (g.grantable) holders[g.key].insert(g.grantee);
        }
    }
    Stmt d(db, "DELETE FROM main.sbx_grants WHERE rowid = ?1");
    for (const Grant& g : grants) {
        if (g.traced) continue;
        sqlite3_reset(d.st);
        d.integer(1, g.rowid).run();
    }
}

StatementResult SandboxConnection::grantOrRevoke(PreparedSql& p, bool grant)
{
    Words w(p);
    GrantStatement g = parseGrant(w, grant, ctx_.user);
    commitWork(false);
    refreshPrivileges();
    const auto& t = p.tokens.tokens;
    int privilegeOffset = charOffset(p.text, t[g.privilegeAt].begin);
    for (const std::string& grantee : g.grantees)
        if (grantee != "PUBLIC" && !userExists(db_, grantee))
            throw OracleError::ora(1917, "user or role '" + grantee + "' does not exist");
    inOwnTransaction([&] {
        if (g.onObject) grantObject(p, g.privileges, g.owner, g.object, g.objectAt, g.grantees, g.withOption, grant);
        else grantSystem(g.privileges, privilegeOffset, g.grantees, g.withOption, grant);
    });
    privilegesDirty_ = true;
    return done(grant ? 28 : 29);
}

void SandboxConnection::grantObject(const PreparedSql& p, const std::vector<std::string>& names, const std::string& owner,
                                    const std::string& object, size_t objectAt, const std::vector<std::string>& grantees,
                                    bool withOption, bool grant)
{
    int at = charOffset(p.text, p.tokens.tokens[objectAt].begin);
    std::string type = objectType(db_, owner, object);
    if (type.empty() || !privileges_.maySee(owner, object)) throw OracleError::ora(942, "table or view does not exist", at);
    std::vector<std::string> privileges = expandAll(names, type);
    for (const std::string& priv : privileges) {
        if (!isObjectPrivilege(priv)) throw OracleError::ora(990, "missing or invalid privilege", at);
        if (grant && !privileges_.mayGrantObject(priv, owner, object)) throw OracleError::ora(1031, "insufficient privileges", at);
    }
    bool anyGrantor = privileges_.system("GRANT ANY OBJECT PRIVILEGE");
    refuseSelfGrant(grantees, ctx_.user);
    for (const std::string& grantee : grantees) {
        if (grant && withOption && grantee == "PUBLIC") throw OracleError::ora(1926, "cannot GRANT to a role WITH GRANT OPTION");
        for (const std::string& priv : privileges) {
            if (grant) {
                Stmt d(db_, "DELETE FROM main.sbx_grants WHERE grantor = ?1 AND grantee = ?2 AND privilege = ?3 AND owner = ?4 "
                            "AND object_name = ?5 AND (grantable = 'NO' OR ?6 = 'NO')");
                d.text(1, ctx_.user).text(2, grantee).text(3, priv).text(4, owner).text(5, object).text(6, withOption ? "YES" : "NO").run();
                Stmt s(db_, "INSERT INTO main.sbx_grants SELECT ?1, ?2, ?3, ?4, ?5, ?6 WHERE NOT EXISTS (SELECT 1 FROM main.sbx_grants "
                            "WHERE grantor = ?1 AND grantee = ?2 AND privilege = ?3 AND owner = ?4 AND object_name = ?5)");
                s.text(1, ctx_.user).text(2, grantee).text(3, priv).text(4, owner).text(5, object).text(6, withOption ? "YES" : "NO").run();
                continue;
            }
            Stmt d(db_, "DELETE FROM main.sbx_grants WHERE grantee = ?1 AND privilege = ?2 AND owner = ?3 AND object_name = ?4 "
                        "AND (grantor = ?5 OR ?6)");
            d.text(1, grantee).text(2, priv).text(3, owner).text(4, object).text(5, ctx_.user).integer(6, anyGrantor).run();
            if (sqlite3_changes(db_) == 0) {
                if (names.size() == 1 && (names[0] == "ALL" || names[0] == "ALL PRIVILEGES")) continue;
                throw OracleError::ora(1927, "cannot REVOKE privileges you did not grant", at);
            }
        }
    }
    if (!grant) dropUntracedGrants(db_);
}

void SandboxConnection::grantSystem(const std::vector<std::string>& privileges, int at, const std::vector<std::string>& grantees,
                                    bool withOption, bool grant)
{
    for (const std::string& priv : privileges) {
        if (!isSystemPrivilege(priv) && !isRole(priv)) {
            if (priv.find(' ') == std::string::npos && !isObjectPrivilege(priv))
                throw OracleError::ora(1919, "role '" + priv + "' does not exist", at);
            throw OracleError::ora(990, "missing or invalid privilege", at);
        }
        if (!privileges_.mayGrantSystem(priv)) throw OracleError::ora(1031, "insufficient privileges", at);
    }
    refuseSelfGrant(grantees, ctx_.user);
    for (const std::string& grantee : grantees) {
        for (const std::string& priv : privileges) {
            if (grant) {
                Stmt d(db_, "DELETE FROM main.sbx_grants WHERE grantee = ?1 AND privilege = ?2 AND owner = '' AND (grantable = 'NO' OR ?3 = 'NO')");
                d.text(1, grantee).text(2, priv).text(3, withOption ? "YES" : "NO").run();
                Stmt s(db_, "INSERT INTO main.sbx_grants SELECT ?1, ?2, ?3, '', '', ?4 WHERE NOT EXISTS (SELECT 1 FROM main.sbx_grants "
                            "WHERE grantee = ?2 AND privilege = ?3 AND owner = '')");
                s.text(1, ctx_.user).text(2, grantee).text(3, priv).text(4, withOption ? "YES" : "NO").run();
                continue;
            }
            Stmt d(db_, "DELETE FROM main.sbx_grants WHERE grantee = ?1 AND privilege = ?2 AND owner = ''");
            d.text(1, grantee).text(2, priv).run();
            if (sqlite3_changes(db_) > 0) continue;
            if (isRole(priv)) throw OracleError::ora(1951, "ROLE '" + priv + "' not granted to '" + grantee + "'", at);
            throw OracleError::ora(1952, "system privileges not granted to '" + grantee + "'", at);
        }
    }
}

}  // namespace tvx::oracle::sandbox
