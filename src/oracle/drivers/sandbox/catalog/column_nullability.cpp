#include "oracle/drivers/sandbox/catalog/column_nullability.h"

#include <sqlite3.h>

#include <vector>

#include "oracle/drivers/sandbox/catalog/constraint_catalog.h"
#include "oracle/drivers/sandbox/catalog/schema_text.h"
#include "oracle/drivers/sandbox/sql/sql_lexer.h"
#include "oracle/driver.h"

namespace tvx::oracle::sandbox {
namespace {

bool anyRow(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* st = nullptr;
    bool found = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return found;
}

std::string notNullCondition(const std::string& column) { return quoteSqlName(column) + " IS NOT NULL"; }

}  // namespace

NullabilityChange changeNullability(std::string& sql, const std::string& column, bool notNull, const std::string& constraint)
{
    TokenList list = tokenize(sql);
    const std::vector<Token>& t = list.tokens;
    auto [begin, end] = columnItem(t, column);
    if (begin == end) return NullabilityChange::NoSuchColumn;
    size_t at = end;  // the NOT of the column's NOT NULL
    for (size_t i = begin + 1; i + 1 < end; ++i)
        if (t[i].is("NOT") && t[i + 1].is("NULL")) at = i;
    bool primary = false;
    for (size_t i = begin + 1; i + 1 < end; ++i) primary = primary || (t[i].is("PRIMARY") && t[i + 1].is("KEY"));
    if (notNull) {
        if (at != end || primary) return NullabilityChange::AlreadyNotNull;
        std::string clause = constraint.empty() ? " NOT NULL" : " CONSTRAINT " + quoteSqlName(constraint) + " NOT NULL";
        sql.insert(t[end - 1].end, clause);
        return NullabilityChange::Done;
    }
    if (at == end || primary) return NullabilityChange::AlreadyNullable;
    size_t from = at;
    if (from >= begin + 3 && t[from - 2].is("CONSTRAINT")) from -= 2;
    sql.erase(t[from - 1].end, t[at + 1].end - t[from - 1].end);
    return NullabilityChange::Done;
}

void modifyNullability(sqlite3* db, const std::string& owner, const std::string& table, const std::string& column, bool notNull,
                       const std::string& constraint, int offset)
{
    std::string sql = tableSql(db, owner, table);
    bool key = anyRow(db, "SELECT 1 FROM pragma_table_info(" + quoteSqlText(table) + ", " + quoteSqlText(owner) +
                              ") WHERE name = " + quoteSqlText(column) + " AND pk > 0");
    ConstraintDef def;
    def.name = constraint;
    def.type = 'C';
    def.columns = {column};
    def.condition = notNullCondition(column);
    NullabilityChange r = key ? (notNull ? NullabilityChange::AlreadyNotNull : NullabilityChange::AlreadyNullable)
                              : changeNullability(sql, column, notNull, "");
    if (r == NullabilityChange::NoSuchColumn) throw OracleError::ora(904, "\"" + column + "\": invalid identifier", offset);
    if (r == NullabilityChange::AlreadyNotNull)
        throw OracleError::ora(1442, "column to be modified to NOT NULL is already NOT NULL", offset);
    if (r == NullabilityChange::AlreadyNullable)
        throw OracleError::ora(1451, "column to be modified to NULL cannot be modified to NULL", offset);
    if (notNull) {
        // recorded first for the name the error gives; the statement's transaction takes it back
        recordConstraint(db, owner, table, def);
        if (anyRow(db, "SELECT 1 FROM " + quoteSqlName(owner) + "." + quoteSqlName(table) + " WHERE " + quoteSqlName(column) + " IS NULL"))
            throw OracleError::ora(2296, "cannot enable (" + owner + "." + def.name + ") - null values found", offset);
        sql = tableSql(db, owner, table);
        changeNullability(sql, column, true, def.name);
    } else {
        for (const ConstraintDef& c : constraintsOf(db, owner, table))
            if (c.type == 'C' && c.columns == def.columns && c.condition == def.condition) forgetConstraint(db, owner, c.name);
    }
    replaceTableSql(db, owner, table, sql);
}

}  // namespace tvx::oracle::sandbox
