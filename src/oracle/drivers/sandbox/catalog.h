// The sandbox's own tables (users, stored source, compilation errors, comments, sequences,
// grants) and the dictionary and dynamic views that sessions read.
#pragma once

#include <string>
#include <vector>

struct sqlite3;

namespace tvx::oracle::sandbox {

struct SessionContext;

// Creates the catalog tables in the main database when missing.
void createCatalog(sqlite3* db);
// The temporary views and tables of a session over the given schemas.
void createSessionObjects(sqlite3* db, const std::vector<std::string>& schemas);
// Fills the dynamic tables named by `flags` (DynamicTable bits) from the session's real state.
void refreshDynamicTables(sqlite3* db, unsigned flags, SessionContext& ctx, const std::string& banner);

// Runs one statement, throwing OracleError on failure (for the sandbox's own statements).
void execOrThrow(sqlite3* db, const std::string& sql);

}  // namespace tvx::oracle::sandbox
