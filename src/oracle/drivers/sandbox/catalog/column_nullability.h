// ALTER TABLE ... MODIFY col [CONSTRAINT name] NOT NULL | NULL: the column definition in the
// CREATE TABLE text SQLite keeps gains or loses its NOT NULL (the rows are stored alike).
#pragma once

#include <string>

struct sqlite3;

namespace tvx::oracle::sandbox {

enum class NullabilityChange { Done, NoSuchColumn, AlreadyNotNull, AlreadyNullable };

// `sql` with `column`'s NOT NULL added (named `constraint` when not empty) or removed.
NullabilityChange changeNullability(std::string& sql, const std::string& column, bool notNull, const std::string& constraint);

// Makes owner.table's `column` NOT NULL (recording the constraint, named `constraint` or by the
// system) or nullable (forgetting it), as Oracle answers: ORA-00904, ORA-01442, ORA-01451, or
// ORA-02296 when a row holds NULL; errors at character `offset`.
void modifyNullability(sqlite3* db, const std::string& owner, const std::string& table, const std::string& column, bool notNull,
                       const std::string& constraint, int offset);

}  // namespace tvx::oracle::sandbox
