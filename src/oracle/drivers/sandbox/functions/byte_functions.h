// Functions that see a value's bytes: VSIZE and DUMP (Oracle's internal forms of NUMBER, DATE and
// text), SUBSTRB and INSTRB (positions counted in bytes of the UTF-8 text).
#pragma once

struct sqlite3;

namespace tvx::oracle::sandbox {

struct SessionContext;

void registerByteFunctions(sqlite3* db, SessionContext* context);

}  // namespace tvx::oracle::sandbox
