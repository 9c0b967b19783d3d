// DBMS_METADATA.GET_DDL('TABLE', name [, owner]) in SQL: the CREATE TABLE text of a table as
// Oracle writes it, without the segment attributes a sandbox has none of.
#pragma once

struct sqlite3;

namespace tvx::oracle::sandbox {

struct SessionContext;

void registerMetadataFunctions(sqlite3* db, SessionContext* context);

}  // namespace tvx::oracle::sandbox
