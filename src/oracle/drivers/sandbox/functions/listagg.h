// LISTAGG(value, separator) WITHIN GROUP (ORDER BY key): SQLite's group_concat cannot order its
// values, so SBX_LISTAGG(value, separator, key, descending) collects them and sorts at the end.
#pragma once

struct sqlite3;

namespace tvx::oracle::sandbox {

void registerListagg(sqlite3* db);

}  // namespace tvx::oracle::sandbox
