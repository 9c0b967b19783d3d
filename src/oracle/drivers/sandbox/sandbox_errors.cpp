#include "oracle/drivers/sandbox/sandbox_errors.h"

#include <sqlite3.h>

#include <cstdlib>

#include "oracle/drivers/sandbox/catalog/constraint_catalog.h"

namespace tvx::oracle::sandbox {
namespace {

bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

std::string after(const std::string& s, const char* p)
{
    size_t n = std::char_traits<char>::length(p);
    return s.size() >= n ? s.substr(n) : std::string();
}

// '"NAME": invalid identifier', built without operator+ on a literal (GCC 12 warns falsely there).
std::string invalidIdentifier(const std::string& name)
{
    std::string m = "\"";
    m += upperAscii(name);
    m += "\": invalid identifier";
    return m;
}

std::string lastPart(const std::string& name)
{
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

// "T.A, T.B" of SQLite's message: the Oracle name of the key over those columns.
std::string uniqueConstraintName(sqlite3* db, const std::string& owner, const std::string& what)
{
    std::string table;
    std::vector<std::string> columns;
    size_t pos = 0;
    while (pos < what.size()) {
        size_t comma = what.find(", ", pos);
        std::string item = what.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        table = item.substr(0, item.find('.'));
        columns.push_back(item.find('.') == std::string::npos ? item : item.substr(item.find('.') + 1));
        pos = comma == std::string::npos ? what.size() : comma + 2;
    }
    std::string name;
    try {
        name = uniqueKeyName(db, owner, table, columns);
    } catch (const OracleError&) {
    }
    return name.empty() ? upperAscii(what) : name;
}

// The name of the owner's CHECK constraint whose condition SQLite reports (its text, spaced
// its own way); the condition itself when no catalog entry has it.
std::string checkConstraintName(sqlite3* db, const std::string& owner, const std::string& what)
{
    auto squeezed = [](std::string_view text) {
        std::string out;
        for (char ch : text)
            if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\r') out += ch;
        return upperAscii(out);
    };
    const std::string wanted = squeezed(what);
    std::string found;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT constraint_name, search_condition FROM main.sbx_constraints WHERE owner = ?1 AND constraint_type = 'C'",
                           -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, owner.c_str(), -1, SQLITE_TRANSIENT);
        while (found.empty() && sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* condition = sqlite3_column_text(st, 1);
            if (condition && squeezed(reinterpret_cast<const char*>(condition)) == wanted)
                found = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
    }
    sqlite3_finalize(st);
    return found.empty() ? upperAscii(what) : found;
}

// Whether the view `name` of any schema was made WITH READ ONLY (kept as a comment in its text).
bool readOnlyView(sqlite3* db, const std::string& name)
{
    sqlite3_stmt* list = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_database_list", -1, &list, nullptr) != SQLITE_OK) return false;
    while (!found && sqlite3_step(list) == SQLITE_ROW) {
        std::string schema = reinterpret_cast<const char*>(sqlite3_column_text(list, 0));
        std::string q = "SELECT 1 FROM " + quoteSqlName(schema) +
                        ".sqlite_master WHERE type = 'view' AND name = ?1 AND sql LIKE '%/*WITH READ ONLY*/%'";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            found = sqlite3_step(st) == SQLITE_ROW;
        }
        sqlite3_finalize(st);
    }
    sqlite3_finalize(list);
    return found;
}

}  // namespace

OracleError cancelledError()
{
    return OracleError::ora(1013, "user requested cancel of current operation");
}

bool parseOraMessage(const std::string& m, int& code)
{
    if (m.size() < 10 || m.compare(0, 4, "ORA-") != 0) return false;
    code = std::atoi(m.c_str() + 4);
    return code > 0;
}

int charOffsetOf(const ErrorContext& ctx, size_t byteOffset)
{
    return ctx.text ? charOffset(*ctx.text, byteOffset) : 0;
}

int findNameOffset(const ErrorContext& ctx, const std::string& name)
{
    if (!ctx.tokens) return -1;
    std::string want = upperAscii(lastPart(name));
    std::string wantExact = lastPart(name);
    for (const Token& t : *ctx.tokens) {
        if (t.begin < ctx.textBase) continue;
        if ((t.kind == TokenKind::Word && t.text == want) || (t.kind == TokenKind::QuotedName && t.text == wantExact)) {
            size_t pos = t.begin;
            return charOffsetOf(ctx, pos);
        }
    }
    return -1;
}

OracleError sqliteError(sqlite3* db, int rc, const ErrorContext& ctx)
{
    std::string msg = sqlite3_errmsg(db);
    int primary = rc & 0xff;
    int ext = sqlite3_extended_errcode(db);
    int code = 0;
    if (parseOraMessage(msg, code)) return OracleError(code, msg, 0);
    if (primary == SQLITE_INTERRUPT) return cancelledError();
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return OracleError::ora(54, "resource busy and acquire with NOWAIT specified or timeout expired "
                                    "(the sandbox is locked by another session or program)");
    if (primary == SQLITE_FULL)
        return OracleError::ora(1653, "unable to extend table: the disk or the sandbox file is full");
    if (primary == SQLITE_READONLY)
        return OracleError::ora(16000, "database open for read-only access (" + msg + ")");
    if (primary == SQLITE_IOERR) return OracleError::ora(27072, "File I/O error (" + msg + ")");
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        return OracleError::ora(1578, "ORACLE data block corrupted (" + msg + ")");
    if (primary == SQLITE_NOMEM) return OracleError::ora(4030, "out of process memory");
    if (msg.rfind("too many columns", 0) == 0)
        return OracleError::ora(1792, "maximum number of columns in a table or view is 1000");
    if (primary == SQLITE_TOOBIG) return OracleError::ora(1489, "result of string concatenation is too long (" + msg + ")");
    if (primary == SQLITE_CONSTRAINT) {
        std::string what = msg.substr(msg.find(':') == std::string::npos ? msg.size() : msg.find(':') + 1);
        while (!what.empty() && what[0] == ' ') what.erase(0, 1);
        std::string owner = ctx.owner;
        if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY)
            return OracleError::ora(1, "unique constraint (" + owner + "." + uniqueConstraintName(db, owner, what) + ") violated", 0);
        if (ext == SQLITE_CONSTRAINT_NOTNULL) {
            std::string table = what.substr(0, what.find('.'));
            std::string column = what.find('.') == std::string::npos ? what : what.substr(what.find('.') + 1);
            std::string target = "(\"" + owner + "\".\"" + table + "\".\"" + column + "\")";
            if (ctx.functionCode == 5) return OracleError::ora(1407, "cannot update " + target + " to NULL", 0);
            return OracleError::ora(1400, "cannot insert NULL into " + target, 0);
        }
        if (ext == SQLITE_CONSTRAINT_CHECK && what == kNumberCheck) return OracleError::ora(1722, "invalid number", 0);
        if (ext == SQLITE_CONSTRAINT_CHECK && what == kPrecisionCheck)
            return OracleError::ora(1438, "value larger than specified precision allowed for this column", 0);
        if (ext == SQLITE_CONSTRAINT_CHECK && startsWith(what, kLengthCheck)) {
            std::string target = what.substr(std::char_traits<char>::length(kLengthCheck));
            size_t blank = target.rfind(' ');
            return OracleError::ora(12899, "value too large for column " + target.substr(0, blank) +
                                               " (maximum: " + target.substr(blank + 1) + ")", 0);
        }
        if (ext == SQLITE_CONSTRAINT_CHECK && startsWith(what, kNotNullCheck)) {
            std::string target = "(" + what.substr(std::char_traits<char>::length(kNotNullCheck)) + ")";
            if (ctx.functionCode == 5) return OracleError::ora(1407, "cannot update " + target + " to NULL", 0);
            return OracleError::ora(1400, "cannot insert NULL into " + target, 0);
        }
        if (ext == SQLITE_CONSTRAINT_CHECK)
            return OracleError::ora(2290, "check constraint (" + owner + "." + checkConstraintName(db, owner, what) + ") violated", 0);
        if (ext == SQLITE_CONSTRAINT_FOREIGNKEY) {
            if (ctx.functionCode == 9) return OracleError::ora(2292, "integrity constraint violated - child record found", 0);
            return OracleError::ora(2291, "integrity constraint violated - parent key not found", 0);
        }
        return OracleError::ora(2290, "constraint violated (" + msg + ")", 0);
    }

    // Parse-time errors: find the position.
    int offset = -1;
    int sqliteOffset = sqlite3_error_offset(db);
    if (sqliteOffset >= 0) {
        size_t orig = ctx.translation ? ctx.translation->originalOffset(static_cast<size_t>(sqliteOffset))
                                      : ctx.textBase + static_cast<size_t>(sqliteOffset);
        offset = charOffsetOf(ctx, orig);
    }
    auto at = [&](const std::string& name) {
        int o = findNameOffset(ctx, name);
        return o >= 0 ? o : (offset >= 0 ? offset : 0);
    };
    if (startsWith(msg, "no such table: ") || startsWith(msg, "no such view: "))
        return OracleError::ora(942, "table or view does not exist", at(after(msg, startsWith(msg, "no such table: ") ? "no such table: " : "no such view: ")));
    if (startsWith(msg, "no such column: ")) {
        std::string name = after(msg, "no such column: ");
        return OracleError::ora(904, invalidIdentifier(lastPart(name)), at(name));
    }
    if (msg.find(" has no column named ") != std::string::npos) {
        std::string name = msg.substr(msg.find(" has no column named ") + 21);
        return OracleError::ora(904, invalidIdentifier(name), at(name));
    }
    if (startsWith(msg, "no such function: ")) {
        std::string name = after(msg, "no such function: ");
        if (name.find('.') != std::string::npos) {
            // pkg.f(x): Oracle quotes each part, "PKG"."F"
            std::string quoted = "\"";
            for (char c : name) quoted += c == '.' ? std::string("\".\"") : std::string(1, c);
            return OracleError::ora(904, quoted + "\": invalid identifier", at(name.substr(0, name.find('.'))));
        }
        return OracleError::ora(904, invalidIdentifier(name), at(name));
    }
    if (startsWith(msg, "wrong number of arguments to function ")) {
        std::string name = after(msg, "wrong number of arguments to function ");
        name = name.substr(0, name.find('('));
        return OracleError::ora(909, "invalid number of arguments", at(name));
    }
    if (msg.find(" already exists") != std::string::npos) {
        std::string name = msg.substr(0, msg.find(" already exists"));
        name = name.substr(name.rfind(' ') + 1);
        return OracleError::ora(955, "name is already used by an existing object", at(name));
    }
    if (startsWith(msg, "ambiguous column name: ")) {
        std::string name = after(msg, "ambiguous column name: ");
        return OracleError::ora(918, "column ambiguously defined", at(name));
    }
    if (startsWith(msg, "unknown database ")) {
        std::string name = after(msg, "unknown database ");
        return OracleError::ora(1918, "user '" + upperAscii(name) + "' does not exist", at(name));
    }
    if (startsWith(msg, "no such index: "))
        return OracleError::ora(1418, "specified index does not exist", at(after(msg, "no such index: ")));
    if (startsWith(msg, "no such savepoint: "))
        return OracleError::ora(1086, "savepoint '" + upperAscii(after(msg, "no such savepoint: ")) +
                                          "' never established in this session or is invalid");
    if (msg.find("values for") != std::string::npos && msg.find("columns") != std::string::npos) {
        size_t a = std::strtoul(msg.c_str(), nullptr, 10);
        size_t b = std::strtoul(msg.c_str() + msg.find("for ") + 4, nullptr, 10);
        return OracleError::ora(a > b ? 913 : 947, a > b ? "too many values" : "not enough values", offset >= 0 ? offset : 0);
    }
    if (msg.find(" values were supplied") != std::string::npos) {  // table T has N columns but M values were supplied
        size_t columns = std::strtoul(msg.c_str() + msg.find(" has ") + 5, nullptr, 10);
        size_t values = std::strtoul(msg.c_str() + msg.find(" but ") + 5, nullptr, 10);
        return OracleError::ora(values > columns ? 913 : 947, values > columns ? "too many values" : "not enough values",
                                offset >= 0 ? offset : 0);
    }
    if (startsWith(msg, "sub-select returns")) return OracleError::ora(913, "too many values", offset >= 0 ? offset : 0);
    if (startsWith(msg, "misuse of aggregate"))
        return OracleError::ora(934, "group function is not allowed here", offset >= 0 ? offset : 0);
    if (msg.find("cannot reference objects in database") != std::string::npos)
        return OracleError::ora(3001, "unimplemented feature: a view of the sandbox database can only use "
                                      "objects of its own schema (" + msg + ")", 0);
    if (startsWith(msg, "cannot modify ") && msg.find(" because it is a view") != std::string::npos) {
        std::string view = msg.substr(14, msg.find(" because it is a view") - 14);
        if (readOnlyView(db, view)) return OracleError::ora(42399, "cannot perform a DML operation on a read-only view", at(view));
        return OracleError::ora(1732, "data manipulation operation not legal on this view", at(view));
    }
    if (startsWith(msg, "datatype mismatch")) return OracleError::ora(932, "inconsistent datatypes", 0);
    if (msg == "incomplete input")
        return OracleError::ora(921, "unexpected end of SQL command", ctx.text ? charOffset(*ctx.text, ctx.text->size()) : 0);
    if (startsWith(msg, "near \"")) {
        std::string near = msg.substr(6, msg.find('"', 6) - 6);
        std::string u = upperAscii(near);
        bool missingExpression = u == "FROM" || u == "," || u == ")" || u == "WHERE";
        if (missingExpression) return OracleError::ora(936, "missing expression", offset >= 0 ? offset : 0);
        if (u == "(" ) return OracleError::ora(906, "missing left parenthesis", offset >= 0 ? offset : 0);
        return OracleError::ora(933, "SQL command not properly ended", offset >= 0 ? offset : 0);
    }
    if (primary == SQLITE_ERROR && offset >= 0)
        return OracleError::ora(900, "invalid SQL statement (" + msg + ")", offset);
    return OracleError::ora(600, "internal error code, arguments: [sandbox], [" + msg + "]", offset >= 0 ? offset : 0);
}

}  // namespace tvx::oracle::sandbox
