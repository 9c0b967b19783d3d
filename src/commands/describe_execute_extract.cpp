// Placeholder until the handlers land.
#include "commands/console_commands.h"
namespace tvx {
void ExecuteDescribe(TVxOracleScript&) { throw ScriptError("not built yet"); }
void ExecuteExecute(TVxOracleScript&) { throw ScriptError("not built yet"); }
void ExecuteExtract(TVxOracleScript&) { throw ScriptError("not built yet"); }
}
