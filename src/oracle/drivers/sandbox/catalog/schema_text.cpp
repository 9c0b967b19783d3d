#include "oracle/drivers/sandbox/catalog/schema_text.h"

#include <sqlite3.h>

#include "oracle/drivers/sandbox/catalog/catalog.h"
#include "oracle/drivers/sandbox/catalog/constraint_catalog.h"
#include "oracle/drivers/sandbox/sql/sql_lexer.h"
#include "oracle/oracle_error.h"

namespace tvx::oracle::sandbox {

std::pair<size_t, size_t> columnItem(const std::vector<Token>& t, const std::string& column)
{
    size_t open = 0;
    while (open < t.size() && !t[open].sym("(")) ++open;
    int depth = 0;
    size_t begin = open + 1;
    for (size_t i = open + 1; i < t.size() && t[i].kind != TokenKind::End; ++i) {
        if (t[i].sym("(")) ++depth;
        else if (t[i].sym(")") && depth > 0) --depth;
        else if (depth == 0 && (t[i].sym(",") || t[i].sym(")"))) {
            bool named = (t[begin].kind == TokenKind::Word || t[begin].kind == TokenKind::QuotedName) &&
                         t[begin].text == column;
            if (named) return {begin, i};
            if (t[i].sym(")")) break;
            begin = i + 1;
        }
    }
    return {0, 0};
}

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
        // and this one too: a statement over the schema finds the new version and reloads it (a
        // stale definition would fail to compile, e.g. with a foreign key mismatch, before that)
        execOrThrow(db, "SELECT 1 FROM " + schema + ".sqlite_master LIMIT 0");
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

namespace {

// A name token as the catalog keeps it: a bare word upper-cased, a quoted one as written.
std::string nameOf(const Token& t) { return t.kind == TokenKind::QuotedName ? t.text : upperAscii(t.text); }

// Where a column constraint begins after a REFERENCES clause (NOT DEFERRABLE still belongs to it).
bool startsColumnConstraint(const std::vector<Token>& t, size_t i)
{
    for (const char* w : {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "DEFAULT", "COLLATE", "GENERATED", "REFERENCES"})
        if (t[i].is(w)) return true;
    if (t[i].is("NOT")) return i + 1 < t.size() && t[i + 1].is("NULL");
    return t[i].is("NULL") && !(i > 0 && t[i - 1].is("NOT"));
}

}  // namespace

std::string withoutReference(const std::string& sql, const std::vector<std::string>& columns, const std::string& table)
{
    TokenList list = tokenize(sql);
    const std::vector<Token>& t = list.tokens;
    auto refersTo = [&](size_t k) {
        if (k + 2 < t.size() && t[k + 1].sym(".")) k += 2;
        return k < t.size() && nameOf(t[k]) == table;
    };
    // the items of the column list, as token ranges
    std::vector<std::pair<size_t, size_t>> items;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].sym("(") && ++depth == 1) start = i + 1;
        else if (t[i].sym(")") && --depth == 0) {
            items.emplace_back(start, i);
            break;
        } else if (depth == 1 && t[i].sym(",")) {
            items.emplace_back(start, i);
            start = i + 1;
        }
    }
    for (size_t n = 0; n < items.size(); ++n) {
        auto [a, b] = items[n];
        if (a + 3 < b && t[a].is("FOREIGN") && t[a + 1].is("KEY") && t[a + 2].sym("(")) {
            std::vector<std::string> cols;
            size_t k = a + 3;
            for (; k < b && !t[k].sym(")"); ++k)
                if (!t[k].sym(",")) cols.push_back(nameOf(t[k]));
            if (cols != columns || k + 2 >= b || !t[k + 1].is("REFERENCES") || !refersTo(k + 2)) continue;
            // the item with the comma that parts it from its neighbour
            if (n > 0) return sql.substr(0, t[a - 1].begin) + sql.substr(t[b].begin);
            return sql.substr(0, t[a].begin) + sql.substr(t[b].sym(",") ? t[b + 1].begin : t[b].begin);
        }
        if (columns.size() != 1 || nameOf(t[a]) != columns[0]) continue;
        for (size_t k = a + 1, d = 0; k < b; ++k) {
            if (t[k].sym("(")) ++d;
            else if (t[k].sym(")")) --d;
            if (d != 0 || !t[k].is("REFERENCES") || !refersTo(k + 1)) continue;
            size_t e = k + 1;
            for (size_t dd = 0; e < b; ++e) {
                if (t[e].sym("(")) ++dd;
                else if (t[e].sym(")")) --dd;
                else if (dd == 0 && startsColumnConstraint(t, e)) break;
            }
            return sql.substr(0, t[k].begin) + sql.substr(t[e].begin);
        }
    }
    return sql;
}

}  // namespace tvx::oracle::sandbox
