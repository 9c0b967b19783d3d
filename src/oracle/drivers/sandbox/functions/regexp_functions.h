// Oracle's regular expression functions for the sandbox's SQL: REGEXP_LIKE, REGEXP_REPLACE,
// REGEXP_SUBSTR, REGEXP_INSTR and REGEXP_COUNT, over characters (UTF-8 decoded), with Oracle's
// match parameters i, c, n, m and x.
#pragma once

struct sqlite3;

namespace tvx::oracle::sandbox {

void registerRegexpFunctions(sqlite3* db);

}  // namespace tvx::oracle::sandbox
