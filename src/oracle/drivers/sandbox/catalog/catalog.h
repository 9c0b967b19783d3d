// The sandbox's own tables (users, stored source, compilation errors, comments, sequences,
// grants) and the dictionary and dynamic views that sessions read.
#pragma once

#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace tvx::oracle::sandbox {

struct SessionContext;

// Creates the catalog tables in the main database when missing.
void createCatalog(sqlite3* db);

// One dictionary view in its three forms, built from one query over every owner's rows:
//   DBA_<base>   every row; only holders of the DBA role may read it (the authorizer checks);
//   ALL_<base>   the rows the session may see: by default those of objects it owns or holds a
//                privilege on (or may reach through a system privilege), as SBX_MAY_SEE decides;
//   USER_<base>  the session's own rows, without the owner column (as Oracle shows them).
// Each form reads the catalog itself (none is built on another), so the authorizer knows which
// form a catalog read comes from.
struct DictionaryView {
    std::string base;                    // "TABLES" -> DBA_TABLES, ALL_TABLES, USER_TABLES
    std::string body;                    // SELECT with Oracle's column names, every owner's rows
    std::string ownerColumn = "OWNER";   // the owning user's name; empty: USER_ keeps every column
                                         // (then allFilter and userFilter are needed)
    std::string objectColumn;            // the object's name, for the default ALL_ rule
    std::string allFilter;               // instead of the default ALL_ rule ("1" shows every row)
    std::string userFilter;              // instead of "<ownerColumn> = USER()"
};
// Creates the three temporary views of `view` and adds their names to `names`.
void createDictionaryView(sqlite3* db, const DictionaryView& view, std::set<std::string>& names);

// The temporary views and tables of a session over the given schemas; returns the names of the
// dictionary views (upper case), the only objects through which a session's SQL reads the catalog.
std::set<std::string> createSessionObjects(sqlite3* db, const std::vector<std::string>& schemas);
// Fills the dynamic tables named by `flags` (DynamicTable bits) from the session's real state.
void refreshDynamicTables(sqlite3* db, unsigned flags, SessionContext& ctx, const std::string& banner);

// Runs one statement, throwing OracleError on failure (for the sandbox's own statements).
void execOrThrow(sqlite3* db, const std::string& sql);

}  // namespace tvx::oracle::sandbox
