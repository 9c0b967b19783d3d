// Dictionary views over constraints, indexes, triggers and the session's settings: what scripts
// and tools read to learn a schema's keys and the database's properties.
#pragma once

#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace tvx::oracle::sandbox {

// Creates DBA_/ALL_/USER_ CONSTRAINTS, CONS_COLUMNS, INDEXES, IND_COLUMNS, TRIGGERS, SYNONYMS and
// TABLESPACES, and DATABASE_PROPERTIES and NLS_SESSION_PARAMETERS; adds their names to `names`.
void createSchemaDictionaryViews(sqlite3* db, const std::vector<std::string>& schemas, std::set<std::string>& names);

// Creates SESSION_PRIVS, SESSION_ROLES and ROLE_SYS_PRIVS (over SBX_SESSION_HOLDS) and the *_SCHEDULER_JOBS views.
void createSessionViews(sqlite3* db, std::set<std::string>& names);

// The rows of *_OBJECTS for the indexes behind keys declared in CREATE TABLE (SQLite keeps them
// out of sqlite_master's names); empty without schemas.
std::string keyIndexObjects(const std::vector<std::string>& schemas);

}  // namespace tvx::oracle::sandbox
