// Functions the sandbox's query rewrites call and Oracle functions queries use: SBX_RAISE (an ORA-
// error from inside a statement), HEXTORAW, RAWTOHEX, TRANSLATE, NEXT_DAY ...
#pragma once

struct sqlite3;

namespace tvx::oracle::sandbox {

struct SessionContext;

void registerQueryFunctions(sqlite3* db, SessionContext* context);

}  // namespace tvx::oracle::sandbox
