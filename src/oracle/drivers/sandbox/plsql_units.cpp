// Stored PL/SQL units and anonymous blocks.
#include <sqlite3.h>

#include "oracle/drivers/sandbox/sandbox_connection.h"
#include "oracle/drivers/sandbox/sandbox_errors.h"

namespace tvx::oracle::sandbox {

StatementResult SandboxConnection::createUnit(PreparedSql&) { throw OracleError::ora(3001, "unimplemented feature: PL/SQL"); }
StatementResult SandboxConnection::dropUnit(PreparedSql&) { throw OracleError::ora(3001, "unimplemented feature: PL/SQL"); }
StatementResult SandboxConnection::runBlock(PreparedSql&, std::vector<BindVariable>&)
{
    throw OracleError::ora(3001, "unimplemented feature: PL/SQL");
}

}  // namespace tvx::oracle::sandbox
