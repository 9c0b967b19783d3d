// CREATE [OR REPLACE] CONTEXT namespace USING [schema.]package [INITIALIZED ... | ACCESSED GLOBALLY]
// and DROP CONTEXT: namespaces belong to the database (SYS), kept in the catalog table sbx_contexts.
#include <sqlite3.h>

#include "oracle/drivers/sandbox/catalog/application_contexts.h"
#include "oracle/drivers/sandbox/sandbox_connection.h"
#include "oracle/drivers/sandbox/sandbox_errors.h"

namespace tvx::oracle::sandbox {
namespace {

// A name is a bare word or a quoted name; keywords arrive as words too, so USING or END would pass
// here.
bool isName(const Token& t) { return t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName; }

// Turns a token index into a character offset in the statement for error positions. The index is
// clamped to the last token, so an index past the end reports the end of the text.
int at(const PreparedSql& p, size_t i)
{
    const std::vector<Token>& t = p.tokens.tokens;
    return charOffset(p.text, t[std::min(i, t.size() - 1)].begin);
}

// Binds `values` in order as ?1, ?2 ... and steps once. Anything but SQLITE_DONE throws, and the
// statement is finalized before the check so it is released either way.
void runCatalog(sqlite3* db, const char* sql, std::initializer_list<std::string> values)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    int k = 0;
    for (const std::string& v : values) sqlite3_bind_text(st, ++k, v.c_str(), -1, SQLITE_TRANSIENT);
    int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) throw sqliteError(db, rc, ErrorContext{});
}

// What follows USING package: the kind of the namespace, as ALL_CONTEXT's TYPE says it.
std::string contextType(const PreparedSql& p, size_t i)
{
    const std::vector<Token>& t = p.tokens.tokens;
    // No clause after the package name gives the default kind.
    std::string type = "ACCESSED LOCALLY";
    // Each recognised two-word clause moves `i` past both words, so the end check below lands on
    // whatever follows.
    if (t[i].is("ACCESSED") && t[i + 1].is("GLOBALLY")) type = "ACCESSED GLOBALLY", i += 2;
    else if (t[i].is("INITIALIZED") && (t[i + 1].is("EXTERNALLY") || t[i + 1].is("GLOBALLY")))
        type = "INITIALIZED " + t[i + 1].text, i += 2;
    // Any token left after the optional clause is ORA-00933, pointing at that token.
    if (t[i].kind != TokenKind::End) throw OracleError::ora(933, "SQL command not properly ended", at(p, i));
    return type;
}

}  // namespace

// Parses, checks the privilege, then writes the namespace row. For example, CREATE CONTEXT app
// USING hr.pkg stores namespace app, schema hr, package pkg; without "hr." the schema is the
// session user.
StatementResult SandboxConnection::createContext(PreparedSql& p)
{
    const std::vector<Token>& t = p.tokens.tokens;
    size_t i = p.kind.nameToken;
    if (!isName(t[i])) throw OracleError::ora(2248, "invalid option for CREATE CONTEXT", at(p, i));
    std::string ns = t[i].text;
    if (!t[i + 1].is("USING")) throw OracleError::ora(905, "missing keyword", at(p, i + 1));
    i += 2;
    if (!isName(t[i])) throw OracleError::ora(2248, "invalid option for CREATE CONTEXT", at(p, i));
    std::string schema = ctx_.user, package = t[i].text;
    if (t[i + 1].sym(".") && isName(t[i + 2])) {
        schema = package;
        package = t[i + 2].text;
        i += 2;
    }
    // The kind is read from the token after the package name, which is past the schema when one
    // was given.
    std::string type = contextType(p, i + 1);
    refreshPrivileges();
    if (!privileges_.system("CREATE ANY CONTEXT")) throw OracleError::ora(1031, "insufficient privileges", at(p, 0));
    // With OR REPLACE the existence check is skipped and the INSERT OR REPLACE below overwrites
    // the earlier row.
    if (!p.kind.orReplace && findContext(db_, ns))
        throw OracleError::ora(955, "name is already used by an existing object", at(p, p.kind.nameToken));
    commitWork(false);
    inOwnTransaction([&] {
        runCatalog(db_, "INSERT OR REPLACE INTO main.sbx_contexts VALUES (?1, ?2, ?3, ?4)", {ns, schema, package, type});
    });
    StatementResult r;
    r.functionCode = p.kind.functionCode;
    return r;
}

// The name must be the last token. Privilege and existence are checked before anything changes.
// Then the catalog row is deleted and the values this session holds under the namespace are
// cleared.
StatementResult SandboxConnection::dropContext(PreparedSql& p)
{
    const std::vector<Token>& t = p.tokens.tokens;
    size_t i = p.kind.nameToken;
    if (!isName(t[i])) throw OracleError::ora(4043, "object does not exist", at(p, i));
    if (t[i + 1].kind != TokenKind::End) throw OracleError::ora(933, "SQL command not properly ended", at(p, i + 1));
    refreshPrivileges();
    if (!privileges_.system("DROP ANY CONTEXT")) throw OracleError::ora(1031, "insufficient privileges", at(p, 0));
    std::optional<ContextDefinition> d = findContext(db_, t[i].text);
    // The message names the namespace as written, unlike the syntax error above.
    if (!d) throw OracleError::ora(4043, "object " + t[i].text + " does not exist", at(p, i));
    commitWork(false);
    inOwnTransaction([&] { runCatalog(db_, "DELETE FROM main.sbx_contexts WHERE namespace = ?1", {t[i].text}); });
    clearContextValues(ctx_, *d, t[i].text, "", "");
    StatementResult r;
    r.functionCode = p.kind.functionCode;
    return r;
}

}  // namespace tvx::oracle::sandbox
