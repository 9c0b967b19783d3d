// Global temporary tables. The definition lives in the owner's schema like any table's (the
// dictionary and the column types read it there) and stays empty; each session keeps its rows
// in a copy made in SQLite's TEMP database, which no other connection sees, and statements that
// name the table are pointed at the copy, as synonyms point at their objects.
#pragma once

#include <string>
#include <vector>

#include "oracle/drivers/sandbox/sql/sql_translator.h"

struct sqlite3;

namespace tvx::oracle::sandbox {

class SandboxConnection;
struct PreparedSql;

// After CREATE GLOBAL TEMPORARY TABLE ... [ON COMMIT DELETE | PRESERVE ROWS]: the catalog keeps
// its duration (SYS$TRANSACTION or SYS$SESSION). Nothing for another CREATE TABLE.
void recordTemporaryTable(SandboxConnection& c, const PreparedSql& p);
// After DROP TABLE: the catalog and this session forget it.
void forgetTemporaryTable(sqlite3* db, const std::string& owner, const std::string& table);

// The session's copy of owner.table ("" when it is no temporary table), made when missing.
std::string temporaryCopy(sqlite3* db, const std::string& owner, const std::string& table);

// Adds the temporary tables `user` may name to `names` (NAME for the user's own, OWNER.NAME for
// all), making the session's copies; `emptiedAtCommit` gets those of ON COMMIT DELETE ROWS.
void mapTemporaryTables(sqlite3* db, const std::string& user, SynonymMap& names, std::vector<std::string>& emptiedAtCommit);
// CREATE VIEW over temporary tables of the view's schema: the view SQLite keeps there reads the
// tables' (empty) definitions, and each session reads a TEMP copy of it over its own rows. False
// when the view names no temporary table.
bool createViewOverTemporaryTables(SandboxConnection& c, const PreparedSql& p);
// After DROP VIEW or before CREATE OR REPLACE VIEW: the catalog and this session forget its copy.
void forgetTemporaryView(sqlite3* db, const std::string& owner, const std::string& view);
// Adds the views over temporary tables to `names` as mapTemporaryTables does, making the copies.
void mapTemporaryViews(sqlite3* db, const std::string& user, SynonymMap& names);
// After COMMIT: the rows of ON COMMIT DELETE ROWS tables go.
void emptyTemporaryTables(sqlite3* db, const std::vector<std::string>& copies);

}  // namespace tvx::oracle::sandbox
