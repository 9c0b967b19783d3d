// SQLite's CHECK says only that a value was too long; Oracle also says how long it was.
#pragma once

#include "oracle/oracle_error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tvx::oracle::sandbox {

// ORA-12899 with "(actual: M, maximum: N)": `st` (the failed INSERT, UPDATE or MERGE step, bound as
// it ran) runs once more with the CHECKs off, the first row of the column that is too long gives
// M, and all of it is undone. `e` when it is no ORA-12899 or no such row is found.
OracleError measuredLengthError(sqlite3* db, sqlite3_stmt* st, const OracleError& e);

}  // namespace tvx::oracle::sandbox
