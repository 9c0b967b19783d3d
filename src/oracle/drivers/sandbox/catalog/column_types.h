// Values take the form of their column's declared type as Oracle stores them: NUMBER(p, s)
// rounded to its scale, CHAR(n) padded with blanks to n, text in a DATE or TIMESTAMP column read
// by the session's format. SQLite keeps any value as given, so each table with such columns has
// two triggers that fix a row after INSERT and UPDATE; their WHEN clauses keep the cost to a
// comparison for the rows that need nothing.
#pragma once

#include <string>

struct sqlite3;

namespace tvx::oracle::sandbox {

// Declared type as SQLite keeps it ("NUMBER(8,2)", "CHAR(2)", "DATE"): the fix of `column`'s value
// and the condition that calls for it; both empty when the type needs none.
struct ValueFix {
    std::string when;  // over NEW.column
    std::string set;   // the column's new value, from its current one
};
ValueFix valueFixFor(const std::string& declaredType, const std::string& column);

// Makes the triggers of owner.table anew from its columns' declared types (none when no column
// needs them).
void refreshTypeTriggers(sqlite3* db, const std::string& owner, const std::string& table);
void dropTypeTriggers(sqlite3* db, const std::string& owner, const std::string& table);

}  // namespace tvx::oracle::sandbox
