#include "oracle/drivers/sandbox/schema_text.h"

#include <sqlite3.h>

#include "oracle/drivers/sandbox/catalog.h"
#include "oracle/drivers/sandbox/constraint_catalog.h"
#include "oracle/drivers/sandbox/sql_lexer.h"
#include "oracle/oracle_error.h"

namespace tvx::oracle::sandbox {

std::string tableSql(sqlite3* db, const std::string& owner, const std::string& table)
{
    std::string sql;
    std::string q = "SELECT sql FROM " + quoteSqlName(owner) + ".sqlite_master WHERE type = 'table' AND name = ?1";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
            sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
    if (sql.empty()) throw OracleError::ora(942, "table or view does not exist");
    return sql;
}

void replaceTableSql(sqlite3* db, const std::string& owner, const std::string& table, const std::string& sql)
{
    std::string schema = quoteSqlName(owner);
    sqlite3_stmt* st = nullptr;
    long long version = 0;
    if (sqlite3_prepare_v2(db, ("PRAGMA " + schema + ".schema_version").c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    execOrThrow(db, "PRAGMA writable_schema = ON");
    std::string update = "UPDATE " + schema + ".sqlite_master SET sql = " + quoteSqlText(sql) +
                         " WHERE type = 'table' AND name = " + quoteSqlText(table);
    try {
        execOrThrow(db, update);
        // a new schema version makes every connection read the definition again
        execOrThrow(db, "PRAGMA " + schema + ".schema_version = " + std::to_string(version + 1));
    } catch (...) {
        sqlite3_exec(db, "PRAGMA writable_schema = OFF", nullptr, nullptr, nullptr);
        throw;
    }
    execOrThrow(db, "PRAGMA writable_schema = OFF");
}

std::string withTableClause(const std::string& sql, const std::string& clause)
{
    size_t close = sql.rfind(')');
    if (close == std::string::npos) return sql;
    return sql.substr(0, close) + ", " + clause + sql.substr(close);
}

std::string withReferencedColumns(const std::string& sql, const std::string& table, const std::string& columns)
{
    TokenList list = tokenize(sql);
    const std::vector<Token>& t = list.tokens;
    std::string out;
    size_t pos = 0;
    for (size_t i = 0; i + 2 < t.size(); ++i) {
        if (!t[i].is("REFERENCES") || t[i + 1].text != table || t[i + 2].sym("(") || t[i + 2].sym(".")) continue;
        out += sql.substr(pos, t[i + 1].end - pos) + " (" + columns + ")";
        pos = t[i + 1].end;
    }
    return out + sql.substr(pos);
}

std::string withoutConstraint(const std::string& sql, const std::string& name)
{
    TokenList list = tokenize(sql);
    const std::vector<Token>& t = list.tokens;
    int depth = 0;
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i].sym("(")) ++depth;
        else if (t[i].sym(")")) --depth;
        bool named = t[i + 1].kind == TokenKind::QuotedName ? t[i + 1].text == name : upperAscii(t[i + 1].text) == name;
        if (depth != 1 || !t[i].is("CONSTRAINT") || !named) continue;
        // the clause runs to the next item, the next constraint of the column or the list's end
        size_t end = i + 2;
        for (int d = 0; end < t.size(); ++end) {
            if (t[end].sym("(")) ++d;
            else if (t[end].sym(")") && d-- == 0) break;
            else if (d == 0 && (t[end].sym(",") || t[end].is("CONSTRAINT"))) break;
        }
        size_t from = t[i].begin, to = end < t.size() ? t[end].begin : sql.size();
        bool wholeItem = i > 0 && (t[i - 1].sym(",") || t[i - 1].sym("("));
        if (wholeItem && t[i - 1].sym(",")) from = t[i - 1].begin;
        else if (wholeItem && end < t.size() && t[end].sym(",")) to = t[end + 1].begin;
        return sql.substr(0, from) + sql.substr(to);
    }
    return sql;
}

}  // namespace tvx::oracle::sandbox
