// Oracle's regular expression functions for the sandbox's SQL: REGEXP_LIKE, REGEXP_REPLACE,
// REGEXP_SUBSTR, REGEXP_INSTR and REGEXP_COUNT, over characters (UTF-8), with Oracle's match
// parameters i, c, n, m and x, on PCRE2: bounded in steps and memory (ORA-12723 beyond), and
// ended by a break of the session (ORA-01013).
#pragma once

#include <atomic>

struct sqlite3;

namespace tvx::oracle::sandbox {

// `cancel`: the session's break flag, checked while a match runs (may be null).
void registerRegexpFunctions(sqlite3* db, const std::atomic<bool>* cancel);

}  // namespace tvx::oracle::sandbox
