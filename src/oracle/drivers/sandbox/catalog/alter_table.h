// ALTER TABLE statements that change constraints (ADD, DROP, ENABLE, DISABLE, RENAME, MODIFY
// CONSTRAINT) and ADD with a list of columns and constraints.
#pragma once

#include "oracle/driver.h"

namespace tvx::oracle::sandbox {

class SandboxConnection;
struct PreparedSql;

StatementResult alterTable(SandboxConnection& c, PreparedSql& p);

// Around CREATE TABLE and ALTER TABLE run by SQLite: the constraints, identity columns and type
// triggers that go with the table.
void beforeTableDdl(SandboxConnection& c, const PreparedSql& p);
void afterTableDdl(SandboxConnection& c, const PreparedSql& p);
// After DROP TABLE: the catalog forgets its constraints.
void forgetDroppedTable(SandboxConnection& c, const std::string& owner, const std::string& table);

}  // namespace tvx::oracle::sandbox
