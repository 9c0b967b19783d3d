// The Oracle functions the sandbox adds to SQLite: NVL, DECODE, TO_CHAR, TO_DATE, SUBSTR ...
#pragma once

struct sqlite3;

namespace tvx::oracle::sandbox {

struct SessionContext;

void registerSqlFunctions(sqlite3* db, SessionContext* context);

}  // namespace tvx::oracle::sandbox
