// Placeholder until the handlers land.
#include "commands/console_commands.h"
namespace tvx {
void ExecuteConnect(TVxOracleScript&) { throw ScriptError("not built yet"); }
void ExecuteDisconnect(TVxOracleScript&) { throw ScriptError("not built yet"); }
void ExecutePassword(TVxOracleScript&) { throw ScriptError("not built yet"); }
}
