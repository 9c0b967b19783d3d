// LISTAGG: SQLite's group_concat cannot order its values, so SBX_LISTAGG(value, separator,
// indicator, with count, key order, keys...) collects them and sorts at the end. The result
// holds what a VARCHAR2 holds: beyond it, ORA-01489 when the indicator is NULL (ON OVERFLOW
// ERROR), else the values that fit, the separator, the indicator and, with count, "(n)" for the
// n values left out.
#pragma once

struct sqlite3;

namespace tvx::oracle::sandbox {

void registerListagg(sqlite3* db);

}  // namespace tvx::oracle::sandbox
