#include "oracle/drivers/sandbox/access/identifiers.h"

#include <set>

namespace tvx::oracle::sandbox {
namespace {

constexpr size_t kMaxIdentifierBytes = 30;

// The words Oracle reserves: they name nothing unless quoted.
bool reservedWord(const std::string& w)
{
    static const std::set<std::string> words = {
        "ACCESS",   "ADD",       "ALL",        "ALTER",     "AND",       "ANY",     "AS",        "ASC",      "AUDIT",
        "BETWEEN",  "BY",        "CHAR",       "CHECK",     "CLUSTER",   "COLUMN",  "COMMENT",   "COMPRESS", "CONNECT",
        "CREATE",   "CURRENT",   "DATE",       "DECIMAL",   "DEFAULT",   "DELETE",  "DESC",      "DISTINCT", "DROP",
        "ELSE",     "EXCLUSIVE", "EXISTS",     "FILE",      "FLOAT",     "FOR",     "FROM",      "GRANT",    "GROUP",
        "HAVING",   "IDENTIFIED", "IMMEDIATE", "IN",        "INCREMENT", "INDEX",   "INITIAL",   "INSERT",   "INTEGER",
        "INTERSECT", "INTO",     "IS",         "LEVEL",     "LIKE",      "LOCK",    "LONG",      "MAXEXTENTS", "MINUS",
        "MLSLABEL", "MODE",      "MODIFY",     "NOAUDIT",   "NOCOMPRESS", "NOT",    "NOWAIT",    "NULL",     "NUMBER",
        "OF",       "OFFLINE",   "ON",         "ONLINE",    "OPTION",    "OR",      "ORDER",     "PCTFREE",  "PRIOR",
        "PRIVILEGES", "PUBLIC",  "RAW",        "RENAME",    "RESOURCE",  "REVOKE",  "ROW",       "ROWID",    "ROWNUM",
        "ROWS",     "SELECT",    "SESSION",    "SET",       "SHARE",     "SIZE",    "SMALLINT",  "START",    "SUCCESSFUL",
        "SYNONYM",  "SYSDATE",   "TABLE",      "THEN",      "TO",        "TRIGGER", "UID",       "UNION",    "UNIQUE",
        "UPDATE",   "USER",      "VALIDATE",   "VALUES",    "VARCHAR",   "VARCHAR2", "VIEW",     "WHENEVER", "WHERE",
        "WITH"};
    return words.count(w) > 0;
}

bool plainName(const std::string& n)
{
    if (n.empty() || !((n[0] >= 'A' && n[0] <= 'Z') || static_cast<unsigned char>(n[0]) >= 0x80)) return false;
    for (char ch : n) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#' || c >= 0x80)) return false;
    }
    return !reservedWord(n);
}

bool quotedName(const std::string& n)
{
    for (char ch : n)
        if (ch == '"' || static_cast<unsigned char>(ch) < 0x20) return false;
    return !n.empty();
}

}  // namespace

bool isReservedWord(const std::string& w) { return reservedWord(w); }

int identifierError(const Token& name, int invalidCode)
{
    if (name.kind == TokenKind::QuotedName && name.text.empty()) return 1741;
    if (name.kind != TokenKind::Word && name.kind != TokenKind::QuotedName) return invalidCode;
    if (name.text.size() > kMaxIdentifierBytes) return 972;
    bool ok = name.kind == TokenKind::Word ? plainName(name.text) : quotedName(name.text);
    return ok ? 0 : invalidCode;
}

bool validStoredName(const std::string& name) { return name.size() <= kMaxIdentifierBytes && quotedName(name); }

std::string schemaFileToken(const std::string& user)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (char ch : user) {
        unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace tvx::oracle::sandbox
