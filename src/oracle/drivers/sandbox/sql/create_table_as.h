// CREATE TABLE ... AS query: the columns get Oracle's types.
#pragma once

namespace tvx::oracle::sandbox {

class SandboxConnection;
struct PreparedSql;

// After SQLite has made the table of a CREATE TABLE ... AS query, whose columns it types by the
// affinities of the query's expressions ("NUM", "TEXT" or none): remakes it with the types of
// the columns the query copies, and for other expressions the type of their values (NUMBER,
// DATE, TIMESTAMP, an interval, VARCHAR2 of the longest value). Nothing for any other statement.
void typeCreatedTableColumns(SandboxConnection& c, const PreparedSql& p);

}  // namespace tvx::oracle::sandbox
