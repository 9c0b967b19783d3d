// SBX_SINGLE(value): the one row of a scalar subquery, ORA-01427 when there is a second.
#pragma once

struct sqlite3;

namespace tvx::oracle::sandbox {

void registerSingleRow(sqlite3* db);

}  // namespace tvx::oracle::sandbox
