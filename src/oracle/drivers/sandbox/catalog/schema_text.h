// Changes a table's constraints in place by editing the CREATE TABLE text SQLite keeps for it.
// Constraints do not change how rows are stored, so the rows, indexes, triggers, grants and
// comments stay as they are; the caller checks the existing rows against a constraint it adds.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "oracle/drivers/sandbox/sql/sql_lexer.h"

struct sqlite3;

namespace tvx::oracle::sandbox {

// The CREATE TABLE text of owner.table; ORA-00942 when there is no such table.
std::string tableSql(sqlite3* db, const std::string& owner, const std::string& table);
// The token range [begin, end) of the column list item of a CREATE TABLE text's tokens `t` that
// defines `column`; begin == end when none.
std::pair<size_t, size_t> columnItem(const std::vector<Token>& t, const std::string& column);
// Stores `sql` as the definition of owner.table (inside the caller's transaction).
void replaceTableSql(sqlite3* db, const std::string& owner, const std::string& table, const std::string& sql);

// `sql` with `clause` added as the last item of its column list.
std::string withTableClause(const std::string& sql, const std::string& clause);
// `sql` with the column list `columns` after each REFERENCES `table` that has none (SQLite takes
// a bare REFERENCES for the parent's PRIMARY KEY clause, which a key added later is not).
std::string withReferencedColumns(const std::string& sql, const std::string& table, const std::string& columns);
// `sql` without the constraint named `name` (a table constraint or one inside a column); the
// same text when there is none.
std::string withoutConstraint(const std::string& sql, const std::string& name);
// `sql` without the foreign key on `columns` to `table` that has no name in the text (a column's
// REFERENCES clause or a FOREIGN KEY item); the same text when there is none.
std::string withoutReference(const std::string& sql, const std::vector<std::string>& columns, const std::string& table);

}  // namespace tvx::oracle::sandbox
