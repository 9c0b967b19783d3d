// ALTER TABLE statements that change constraints (ADD, DROP, ENABLE, DISABLE, RENAME, MODIFY
// CONSTRAINT) and ADD with a list of columns and constraints.
#pragma once

#include "oracle/driver.h"

namespace tvx::oracle::sandbox {

class SandboxConnection;
struct PreparedSql;

StatementResult alterTable(SandboxConnection& c, PreparedSql& p);

// After CREATE TABLE: its constraints into the catalog, by the tokens of the statement.
void recordCreatedTable(SandboxConnection& c, const PreparedSql& p);
// After DROP TABLE: the catalog forgets its constraints.
void forgetDroppedTable(SandboxConnection& c, const std::string& owner, const std::string& table);

}  // namespace tvx::oracle::sandbox
