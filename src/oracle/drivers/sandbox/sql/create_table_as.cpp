#include "oracle/drivers/sandbox/sql/create_table_as.h"

#include <sqlite3.h>

#include <string>
#include <vector>

#include "oracle/drivers/sandbox/catalog/constraint_catalog.h"
#include "oracle/drivers/sandbox/functions/interval_values.h"
#include "oracle/drivers/sandbox/functions/oracle_format.h"
#include "oracle/drivers/sandbox/sandbox_connection.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

// Byte offset of the query in the translated CREATE TABLE name [(columns)] AS query, or 0.
size_t queryOffset(const PreparedSql& p)
{
    const std::vector<Token>& t = p.tokens.tokens;
    size_t i = p.kind.nameToken + (t[p.kind.nameToken + 1].sym(".") ? 3 : 1);
    if (i < t.size() && t[i].sym("(")) {
        for (int depth = 0; i < t.size(); ++i) {
            if (t[i].sym("(")) ++depth;
            else if (t[i].sym(")") && --depth == 0) break;
        }
        ++i;
    }
    if (i >= t.size() || !t[i].is("AS")) return 0;
    const std::string& sql = p.translation.sql;
    int depth = 0;
    for (size_t k = 0; k + 4 < sql.size(); ++k) {
        if (sql[k] == '(') ++depth;
        else if (sql[k] == ')') --depth;
        else if (depth == 0 && sql.compare(k, 4, " AS ") == 0) return k + 4;
    }
    return 0;
}

// The Oracle type of a column SQLite declared, empty for the affinities SQLite gives by itself.
std::string oracleType(const char* declared)
{
    std::string d = declared ? declared : "";
    for (const char* affinity : {"", "NUM", "INT", "REAL", "TEXT", "BLOB"})
        if (d == affinity) return {};
    auto precisions = [&](size_t from) { return d.substr(from, d.find(')') - from); };
    if (d.rfind(kDayToSecondType, 0) == 0) {
        std::string p = precisions(d.find('(') + 1);
        size_t comma = p.find(',');
        return "INTERVAL DAY(" + p.substr(0, comma) + ") TO SECOND(" + p.substr(comma + 1) + ")";
    }
    if (d.rfind(kYearToMonthType, 0) == 0) return "INTERVAL YEAR(" + precisions(d.find('(') + 1) + ") TO MONTH";
    return d;
}

// The type of a column from the values it holds: numbers, datetimes, intervals or text.
std::string typeOfValues(SandboxConnection& c, const std::string& table, const std::string& column, const std::string& affinity)
{
    std::string col = quoteName(column);
    std::string sql = "SELECT max(typeof(" + col + ") IN ('integer', 'real')), max(length(CAST(" + col + " AS BLOB))), "
                      "(SELECT " + col + " FROM " + table + " WHERE typeof(" + col + ") = 'text' LIMIT 1) FROM " + table;
    sqlite3_stmt* st = nullptr;
    std::string type = affinity == "NUM" || affinity == "INT" || affinity == "REAL" ? "NUMBER" : "VARCHAR2(1)";
    if (sqlite3_prepare_v2(c.db(), sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* sample = sqlite3_column_text(st, 2);
        std::string text = sample ? reinterpret_cast<const char*>(sample) : "";
        if (sample && looksLikeIsoDate(text)) type = text.size() > 19 ? "TIMESTAMP" : "DATE";
        else if (auto v = sample ? parseInterval(text) : std::nullopt)
            type = v->yearMonth ? "INTERVAL YEAR(9) TO MONTH" : "INTERVAL DAY(9) TO SECOND(9)";
        else if (sample) type = "VARCHAR2(" + std::to_string(std::max(1, sqlite3_column_int(st, 1))) + ")";
        else if (sqlite3_column_int(st, 0)) type = "NUMBER";
    }
    sqlite3_finalize(st);
    return type;
}

// The query itself, also out of the WITH that names its columns (rewrite_table_clauses.cpp),
// through which SQLite tells no declared types.
std::string innerQuery(const std::string& query)
{
    const std::string head = "WITH SBX_COLUMNS", tail = " ) SELECT * FROM SBX_COLUMNS";
    if (query.rfind(head, 0) != 0 || query.size() < tail.size() || query.compare(query.size() - tail.size(), tail.size(), tail) != 0)
        return query;
    size_t open = query.find(" AS ( ");
    return open == std::string::npos ? query : query.substr(open + 6, query.size() - tail.size() - open - 6);
}

struct Column {
    std::string name, affinity;
};

std::vector<Column> columnsOf(SandboxConnection& c, const std::string& owner, const std::string& table)
{
    std::vector<Column> cols;
    std::string sql = "SELECT name, type FROM pragma_table_info(" + quoteLiteral(table) + ", " + quoteLiteral(owner) + ") ORDER BY cid";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c.db(), sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            cols.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), reinterpret_cast<const char*>(sqlite3_column_text(st, 1))});
    sqlite3_finalize(st);
    return cols;
}

struct Copied {
    std::string type;     // the copied column's Oracle type, empty for an expression
    bool notNull = false; // it has a NOT NULL constraint of its own, which the copy gets too
};

bool hasNotNull(SandboxConnection& c, const char* owner, const char* table, const char* column)
{
    if (!owner || !table || !column) return false;
    sqlite3_stmt* st = nullptr;
    const char* sql = "SELECT 1 FROM main.sbx_constraints c JOIN main.sbx_cons_columns k ON k.owner = c.owner "
                      "AND k.constraint_name = c.constraint_name WHERE c.owner = ?1 AND c.table_name = ?2 AND k.column_name = ?3 "
                      "AND c.constraint_type = 'C' AND c.status = 'ENABLED' AND c.search_condition = '\"' || ?3 || '\" IS NOT NULL'";
    bool found = false;
    if (sqlite3_prepare_v2(c.db(), sql, -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, owner, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, table, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, column, -1, SQLITE_TRANSIENT);
        found = sqlite3_step(st) == SQLITE_ROW;
    }
    sqlite3_finalize(st);
    return found;
}

// What the query's columns copy, by position: a column selected as it is keeps its type and
// its NOT NULL.
std::vector<Copied> copiedColumns(SandboxConnection& c, const std::string& query, size_t count)
{
    std::vector<Copied> copied(count);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c.db(), query.c_str(), -1, &st, nullptr) == SQLITE_OK && static_cast<size_t>(sqlite3_column_count(st)) == count)
        for (size_t i = 0; i < count; ++i) {
            int k = static_cast<int>(i);
            copied[i].type = oracleType(sqlite3_column_decltype(st, k));
            copied[i].notNull = !copied[i].type.empty() && hasNotNull(c, sqlite3_column_database_name(st, k),
                                                                       sqlite3_column_table_name(st, k), sqlite3_column_origin_name(st, k));
        }
    sqlite3_finalize(st);
    return copied;
}

}  // namespace

void typeCreatedTableColumns(SandboxConnection& c, const PreparedSql& p)
{
    size_t query = queryOffset(p);
    if (!query) return;
    const std::vector<Token>& t = p.tokens.tokens;
    size_t i = p.kind.nameToken;
    bool dotted = t[i + 1].sym(".");
    std::string owner = dotted ? t[i].text : c.user(), name = t[dotted ? i + 2 : i].text;
    std::string table = quoteName(owner) + "." + quoteName(name), rows = "temp.\"SBX_CREATED_ROWS\"";
    std::vector<Column> cols = columnsOf(c, owner, name);
    if (cols.empty()) return;
    std::vector<Copied> copied = copiedColumns(c, innerQuery(p.translation.sql.substr(query)), cols.size());
    std::string ddl = "CREATE TABLE " + table + " (";
    for (size_t k = 0; k < cols.size(); ++k) {
        if (cols[k].name.find_first_of(" ()'") != std::string::npos)
            throw OracleError::ora(998, "must name this expression with a column alias", 0);
        std::string type = copied[k].type.empty() ? typeOfValues(c, table, cols[k].name, cols[k].affinity) : copied[k].type;
        ddl += (k ? ", " : "") + quoteName(cols[k].name) + " " + type + (copied[k].notNull ? " NOT NULL" : "");
    }
    ddl += ")";
    TokenList tokens = tokenize(ddl);
    TranslateOptions options;
    options.currentUser = owner;
    Translation typed;
    try {
        typed = translateSql(ddl, tokens.tokens, 0, tokens.tokens.size() - 1, options);
    } catch (const TranslationError&) {
        return;  // a type the sandbox cannot declare again: the columns keep SQLite's
    }
    // no RENAME: SQLite refuses one while any view of the schema is broken
    c.exec("CREATE TEMP TABLE " + rows + " AS SELECT * FROM " + table);
    c.exec("DROP TABLE " + table);
    c.exec(typed.sql);
    c.exec("INSERT INTO " + table + " SELECT * FROM " + rows);
    c.exec("DROP TABLE " + rows);
    for (size_t k = 0; k < cols.size(); ++k) {
        if (!copied[k].notNull) continue;
        ConstraintDef notNull;
        notNull.type = 'C';
        notNull.columns = {cols[k].name};
        notNull.condition = quoteName(cols[k].name) + " IS NOT NULL";
        notNull.generated = true;
        recordConstraint(c.db(), owner, name, notNull);
    }
}

}  // namespace tvx::oracle::sandbox
