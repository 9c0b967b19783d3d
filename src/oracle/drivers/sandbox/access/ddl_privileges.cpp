// CREATE, ALTER and DROP of an object in another user's schema, checked on the statement's words
// before anything runs: however the sandbox carries the statement out (SQLite DDL, a table
// rebuild, the catalog of stored units or sequences), the same privilege is needed.
#include <sqlite3.h>

#include "oracle/drivers/sandbox/access/identifiers.h"
#include "oracle/drivers/sandbox/sandbox_connection.h"
#include "oracle/drivers/sandbox/sandbox_errors.h"

namespace tvx::oracle::sandbox {
namespace {

// The word the ANY privileges use for an object type.
std::string privilegeObject(const std::string& type)
{
    if (type == "FUNCTION" || type == "PACKAGE" || type == "PACKAGE BODY") return "PROCEDURE";
    if (type == "TYPE BODY") return "TYPE";
    return type;
}

struct Target {
    std::string owner, name;
    size_t at = 0;  // token of the name
};

// [owner.]name at token i; with no owner, `fallback`.
Target qualifiedAt(const std::vector<Token>& t, size_t i, const std::string& fallback)
{
    Target r{fallback, i < t.size() ? t[i].text : std::string(), i};
    if (i + 2 < t.size() && t[i + 1].sym(".")) {
        r.owner = t[i].text;
        r.name = t[i + 2].text;
    }
    return r;
}

bool isName(const Token& t) { return t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName; }

}  // namespace

void SandboxConnection::checkNewObjectName(const PreparedSql& p, size_t nameAt)
{
    const std::vector<Token>& t = p.tokens.tokens;
    const std::string& type = p.kind.objectType;
    std::pair<int, const char*> invalid = type == "INDEX"      ? std::pair{953, "invalid index name"}
                                        : type == "SEQUENCE"   ? std::pair{2277, "invalid sequence name"}
                                        : type == "TABLE" || type == "VIEW" ? std::pair{903, "invalid table name"}
                                                                            : std::pair{0, ""};
    if (!invalid.first) return;
    std::vector<size_t> names = {nameAt};
    if (nameAt + 2 < t.size() && t[nameAt + 1].sym(".")) names.push_back(nameAt + 2);
    for (size_t i : names) {
        int code = identifierError(t[i], invalid.first);
        if (code == 972) throw OracleError::ora(972, "identifier is too long", charOffset(p.text, t[i].begin));
        if (code == 1741) throw OracleError::ora(1741, "illegal zero-length identifier", charOffset(p.text, t[i].begin));
        if (code) throw OracleError::ora(code, invalid.second, charOffset(p.text, t[i].begin));
    }
}

void SandboxConnection::checkObjectDdl(const PreparedSql& p)
{
    const std::vector<Token>& t = p.tokens.tokens;
    if (t.empty() || p.kind.nameToken >= t.size() || !isName(t[p.kind.nameToken])) return;
    const std::string verb = t[0].text;
    const std::string& type = p.kind.objectType;
    Target target = qualifiedAt(t, p.kind.nameToken, ctx_.user);
    if (verb == "CREATE") checkNewObjectName(p, target.at);
    // an index or trigger lives in the schema of its table unless named otherwise
    if ((type == "INDEX" || type == "TRIGGER") && verb == "CREATE") {
        for (size_t i = p.kind.nameToken + 1; i + 1 < t.size(); ++i)
            if (t[i].is("ON") && isName(t[i + 1])) {
                Target table = qualifiedAt(t, i + 1, ctx_.user);
                if (table.owner != ctx_.user && target.owner == ctx_.user) target.owner = table.owner;
                if (table.owner != ctx_.user) target.at = table.at;
                break;
            }
    }
    if (target.owner == ctx_.user) return;
    refreshPrivileges();
    int offset = charOffset(p.text, t[target.at].begin);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "SELECT 1 FROM main.sbx_users WHERE username = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, target.owner.c_str(), -1, SQLITE_TRANSIENT);
    bool ownerExists = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    if (verb == "CREATE") {
        if (!ownerExists) throw OracleError::ora(1918, "user '" + target.owner + "' does not exist", offset);
        if (!privileges_.system("CREATE ANY " + privilegeObject(type))) throw OracleError::ora(1031, "insufficient privileges", offset);
        return;
    }
    bool allowed = false;
    if (ownerExists) {
        if (verb == "DROP") allowed = privileges_.system("DROP ANY " + privilegeObject(type));
        else if (type == "TABLE" || type == "SEQUENCE")
            allowed = privileges_.object("ALTER", target.owner, target.name, "ALTER ANY " + type);
        else if (type == "VIEW") allowed = privileges_.system("CREATE ANY VIEW");
        else allowed = privileges_.system("ALTER ANY " + privilegeObject(type));
    }
    if (allowed) return;
    // what the user cannot see does not exist for it
    if (!ownerExists || !privileges_.maySee(target.owner, target.name)) {
        if (type == "SEQUENCE") throw OracleError::ora(2289, "sequence does not exist", offset);
        throw OracleError::ora(942, "table or view does not exist", offset);
    }
    throw OracleError::ora(1031, "insufficient privileges", offset);
}

void SandboxConnection::checkTablePrivilege(const std::string& owner, const std::string& table, const std::string& anyPrivilege,
                                            int offset)
{
    refreshPrivileges();
    bool exists = false;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "SELECT 1 FROM main.sbx_users WHERE username = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, owner.c_str(), -1, SQLITE_TRANSIENT);
    bool ownerExists = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    if (ownerExists) {
        std::string sql = "SELECT 1 FROM \"" + owner + "\".sqlite_master WHERE type IN ('table', 'view') AND upper(name) = upper(?1)";
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
            exists = sqlite3_step(st) == SQLITE_ROW;
        }
        sqlite3_finalize(st);
    }
    if (!exists || !privileges_.maySee(owner, table)) throw OracleError::ora(942, "table or view does not exist", offset);
    if (owner != ctx_.user && !privileges_.system(anyPrivilege)) throw OracleError::ora(1031, "insufficient privileges", offset);
}

}  // namespace tvx::oracle::sandbox
