// ALTER TABLE ... MODIFY col [type] [DEFAULT expr]: the column's definition in the CREATE TABLE
// text SQLite keeps takes the new type (with the checks that stand for it) or default; the rows
// already there must fit the new type, as Oracle requires.
#pragma once

#include <optional>
#include <string>

struct sqlite3;

namespace tvx::oracle::sandbox {

struct ColumnRedefinition {
    std::string column;
    std::string type;                         // as written; empty: kept
    std::optional<std::string> defaultValue;  // the DEFAULT expression as written
};

// Errors as Oracle's: ORA-00904 (no such column), ORA-01439 (another type for a column with
// values), ORA-01440 (less precision or scale), ORA-01441 (shorter than the longest value); at
// character `offset`.
void redefineColumn(sqlite3* db, const std::string& owner, const std::string& table, const ColumnRedefinition& change,
                    int offset);

}  // namespace tvx::oracle::sandbox
