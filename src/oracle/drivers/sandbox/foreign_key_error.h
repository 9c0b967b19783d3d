// SQLite says only that some foreign key failed; Oracle names the constraint.
#pragma once

#include "oracle/oracle_error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tvx::oracle::sandbox {

class SandboxConnection;
struct PreparedSql;

// ORA-02291 / ORA-02292 naming the foreign key `st` (the failed DML statement, bound as it ran)
// violated. With several candidates the statement runs once more with the checks deferred, and
// the one whose rows then break is named. `e` when none is found.
OracleError namedForeignKeyError(SandboxConnection& c, const PreparedSql& p, sqlite3_stmt* st, const OracleError& e);

// After a COMMIT that SQLite refused for a foreign key checked at commit (INITIALLY DEFERRED):
// ORA-02091 with the ORA-02291 of the first such key whose rows are broken. Reads the rows the
// transaction left, so it is called before the rollback.
OracleError deferredForeignKeyError(sqlite3* db);

}  // namespace tvx::oracle::sandbox
