#include "oracle/drivers/sandbox/catalog/column_definition.h"

#include <sqlite3.h>

#include <cstdlib>
#include <set>

#include "oracle/drivers/sandbox/catalog/column_types.h"
#include "oracle/drivers/sandbox/catalog/constraint_catalog.h"
#include "oracle/drivers/sandbox/catalog/schema_text.h"
#include "oracle/drivers/sandbox/sql/sql_translator.h"
#include "oracle/oracle_error.h"

namespace tvx::oracle::sandbox {
namespace {

// A column item of the CREATE TABLE text SQLite keeps, taken apart.
struct ItemParts {
    std::string name, type, checks, defaultClause, rest;
    std::string text() const { return name + " " + type + " " + defaultClause + " " + rest + " " + checks; }
};

size_t closingParen(const std::vector<Token>& t, size_t open)
{
    int depth = 0;
    for (size_t k = open; k < t.size() && t[k].kind != TokenKind::End; ++k) {
        if (t[k].sym("(")) ++depth;
        else if (t[k].sym(")") && --depth == 0) return k;
    }
    return t.size() - 1;
}

// The last token of the quoted name at `k`: the lexer splits one with doubled quotes inside.
size_t quotedNameEnd(const std::vector<Token>& t, size_t k)
{
    while (k + 1 < t.size() && t[k + 1].kind == TokenKind::QuotedName && t[k + 1].begin == t[k].end) ++k;
    return k;
}

// CONSTRAINT "ORA-..." CHECK (...): a check standing for the column's type; the index of its CHECK.
size_t typeCheckAt(const std::vector<Token>& t, size_t k, size_t end)
{
    if (k + 3 >= end || !t[k].is("CONSTRAINT") || t[k + 1].kind != TokenKind::QuotedName) return 0;
    const std::string& n = t[k + 1].text;
    size_t check = quotedNameEnd(t, k + 1) + 1;
    bool typed = n.rfind(kNumberCheck, 0) == 0 || n.rfind(kPrecisionCheck, 0) == 0 || n.rfind(kLengthCheck, 0) == 0;
    return typed && check < end && t[check].is("CHECK") ? check : 0;
}

ItemParts splitItem(const std::string& sql, const std::vector<Token>& t, size_t begin, size_t end)
{
    static const std::set<std::string> stops = {"DEFAULT", "CONSTRAINT", "NOT",    "NULL",      "PRIMARY", "UNIQUE",
                                                "CHECK",   "REFERENCES", "COLLATE", "GENERATED", "AS"};
    auto slice = [&](size_t from, size_t to) { return sql.substr(t[from].begin, t[to].end - t[from].begin); };
    ItemParts p;
    p.name = slice(begin, begin);
    size_t k = begin + 1;
    for (int depth = 0; k < end && !(depth == 0 && t[k].kind == TokenKind::Word && stops.count(t[k].text)); ++k)
        depth += t[k].sym("(") ? 1 : t[k].sym(")") ? -1 : 0;
    if (k > begin + 1) p.type = slice(begin + 1, k - 1);
    while (k < end) {
        if (t[k].is("DEFAULT") && k + 1 < end) {
            size_t last = t[k + 1].sym("(") ? closingParen(t, k + 1) : (t[k + 1].sym("-") || t[k + 1].sym("+")) ? k + 2 : k + 1;
            p.defaultClause = slice(k, last);
            k = last + 1;
        } else if (size_t check = typeCheckAt(t, k, end)) {
            size_t last = closingParen(t, check + 1);
            p.checks += " " + slice(k, last);
            k = last + 1;
        } else {
            p.rest += (t[k].begin == t[k - 1].end ? "" : " ") + slice(k, k);
            ++k;
        }
    }
    return p;
}

// A declared type's family and size: NUMBER(p, s), VARCHAR2(n) ...
struct TypeShape {
    std::string base;
    std::string family;
    long precision = 1000, scale = 1000;  // NUMBER without them: any
    long length = -1;                     // text: -1 when not given
};

TypeShape shapeOf(const std::string& type)
{
    static const std::set<std::string> text = {"VARCHAR2", "VARCHAR", "NVARCHAR2", "CHAR", "NCHAR", "CHARACTER"};
    static const std::set<std::string> numbers = {"NUMBER", "NUMERIC", "DECIMAL", "DEC", "INTEGER", "INT", "SMALLINT", "FLOAT"};
    TypeShape s;
    TokenList list = tokenize(type);
    const std::vector<Token>& t = list.tokens;
    if (t.empty() || t[0].kind != TokenKind::Word) return s;
    s.base = t[0].text;
    s.family = text.count(s.base) ? "TEXT" : numbers.count(s.base) ? "NUMBER" : s.base;
    std::vector<long> args;
    for (size_t k = 1; k < t.size(); ++k)
        if (t[k].kind == TokenKind::Number) args.push_back(std::strtol(t[k].text.c_str(), nullptr, 10) * (t[k - 1].sym("-") ? -1 : 1));
    if (s.family == "TEXT") s.length = args.empty() ? (s.base == "CHAR" || s.base == "NCHAR" ? 1 : -1) : args[0];
    if (s.base == "INTEGER" || s.base == "INT" || s.base == "SMALLINT") s.precision = 38, s.scale = 0;
    else if (s.family == "NUMBER" && s.base != "FLOAT" && !args.empty()) s.precision = args[0], s.scale = args.size() > 1 ? args[1] : 0;
    return s;
}

bool anyRow(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* st = nullptr;
    bool found = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return found;
}

bool isLob(const std::string& base) { return base == "CLOB" || base == "BLOB" || base == "NCLOB"; }

// Whether the column's values allow the new type, as Oracle decides.
void checkValuesFit(sqlite3* db, const std::string& from, const TypeShape& was, const TypeShape& to, const std::string& col, int offset)
{
    if (was.base != to.base && (isLob(was.base) || isLob(to.base))) throw OracleError::ora(22859, "invalid modification of columns", offset);
    if (!anyRow(db, "SELECT 1 FROM " + from + " WHERE " + col + " IS NOT NULL LIMIT 1")) return;
    // a DATE's text is a TIMESTAMP's without the fraction
    if (was.family != to.family && !(was.base == "DATE" && to.base == "TIMESTAMP")) throw OracleError::ora(1439, "column to be modified must be empty to change datatype", offset);
    if (to.family == "NUMBER" && (to.precision < was.precision || to.scale < was.scale || to.precision - to.scale < was.precision - was.scale))
        throw OracleError::ora(1440, "column to be modified must be empty to decrease precision or scale", offset);
    if (to.family == "TEXT" && to.length >= 0 &&
        anyRow(db, "SELECT 1 FROM " + from + " WHERE length(" + col + ") > " + std::to_string(to.length) + " LIMIT 1"))
        throw OracleError::ora(1441, "cannot decrease column length because some value is too big", offset);
}

// The column's item as CREATE TABLE with `type` and `defaultValue` would make it.
ItemParts translatedItem(const std::string& owner, const std::string& table, const std::string& column, const std::string& type,
                         const std::optional<std::string>& defaultValue, int offset)
{
    std::string ddl = "CREATE TABLE " + quoteSqlName(owner) + "." + quoteSqlName(table) + " (" + quoteSqlName(column) + " " + type +
                      (defaultValue ? " DEFAULT " + *defaultValue : "") + ")";
    TokenList tokens = tokenize(ddl);
    TranslateOptions options;
    options.currentUser = owner;
    std::string sql;
    try {
        sql = translateSql(ddl, tokens.tokens, 0, tokens.tokens.size() - 1, options).sql;
    } catch (const TranslationError& e) {
        throw OracleError::ora(e.code, e.message, offset);
    }
    TokenList out = tokenize(sql);
    auto [begin, end] = columnItem(out.tokens, column);
    if (begin == end) throw OracleError::ora(902, "invalid datatype", offset);
    return splitItem(sql, out.tokens, begin, end);
}

// Rows rewritten to the new type's form: `set` over the column; the table's triggers do not fire.
void rewriteValues(sqlite3* db, const std::string& from, const std::string& col, const std::string& set, const std::string& where)
{
    int triggers = 1;
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, -1, &triggers);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    int rc = sqlite3_exec(db, ("UPDATE " + from + " SET " + col + " = " + set + " WHERE " + where).c_str(), nullptr, nullptr, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, triggers, nullptr);
    if (rc != SQLITE_OK) throw OracleError::ora(600, "internal error code, arguments: [modify column], [" + std::string(sqlite3_errmsg(db)) + "]");
}

// CHAR(n) values are blank-padded to the new length; a DATE becomes a TIMESTAMP with no fraction.
void convertValues(sqlite3* db, const std::string& from, const std::string& col, const TypeShape& was, const TypeShape& to)
{
    if (to.base == "CHAR" || to.base == "NCHAR") {
        std::string n = std::to_string(to.length);
        rewriteValues(db, from, col, col + " || printf('%.*c', " + n + " - length(" + col + "), ' ')", "length(" + col + ") < " + n);
    }
    if (was.base == "DATE" && to.base == "TIMESTAMP") rewriteValues(db, from, col, col + " || '.000000'", "length(" + col + ") = 19");
}

// SQLite must take the new definition: a table of it alone is compiled, never made.
void checkItem(sqlite3* db, const std::string& item, int offset)
{
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, ("CREATE TEMP TABLE \"SBX$COLUMN_PROBE\" (" + item + ")").c_str(), -1, &st, nullptr);
    sqlite3_finalize(st);
    if (rc != SQLITE_OK) throw OracleError::ora(902, "invalid datatype", offset);
}

}  // namespace

void redefineColumn(sqlite3* db, const std::string& owner, const std::string& table, const ColumnRedefinition& change, int offset)
{
    std::string sql = tableSql(db, owner, table);
    TokenList list = tokenize(sql);
    auto [begin, end] = columnItem(list.tokens, change.column);
    if (begin == end) throw OracleError::ora(904, "\"" + change.column + "\": invalid identifier", offset);
    ItemParts item = splitItem(sql, list.tokens, begin, end);
    const std::string from = quoteSqlName(owner) + "." + quoteSqlName(table), col = quoteSqlName(change.column);
    ItemParts made = translatedItem(owner, table, change.column, change.type.empty() ? item.type : change.type, change.defaultValue, offset);
    TypeShape was = shapeOf(item.type), to = shapeOf(made.type);
    if (!change.type.empty()) {
        checkValuesFit(db, from, was, to, col, offset);
        item.type = made.type;
        item.checks = made.checks;
    }
    if (change.defaultValue) item.defaultClause = made.defaultClause;
    checkItem(db, item.text(), offset);
    replaceTableSql(db, owner, table, sql.substr(0, list.tokens[begin].begin) + item.text() + sql.substr(list.tokens[end - 1].end));
    if (change.type.empty()) return;
    refreshTypeTriggers(db, owner, table);
    convertValues(db, from, col, was, to);
}

}  // namespace tvx::oracle::sandbox
