// EXPLAIN PLAN from SQLite's query plan, and dbms_xplan.display's formatted plan table.
#include <sqlite3.h>

#include "oracle/drivers/sandbox/sandbox_connection.h"
#include "oracle/drivers/sandbox/sandbox_errors.h"

namespace tvx::oracle::sandbox {

StatementResult SandboxConnection::explainPlan(PreparedSql&, std::vector<BindVariable>&)
{
    throw OracleError::ora(3001, "unimplemented feature: EXPLAIN PLAN");
}

void SandboxConnection::refreshXplan(const Translation&) {}

}  // namespace tvx::oracle::sandbox
