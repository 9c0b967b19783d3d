// SYS_CONTEXT(namespace, parameter [, length]): USERENV's description of the session, or an
// application context's attribute.
#pragma once

struct sqlite3;

namespace tvx::oracle::sandbox {

struct SessionContext;

void registerSysContext(sqlite3* db, SessionContext* context);

}  // namespace tvx::oracle::sandbox
