// Placeholder until the handlers land.
#include "commands/console_commands.h"
namespace tvx {
void ExecuteSet(TVxOracleScript&) { throw ScriptError("not built yet"); }
void ExecuteShow(TVxOracleScript&) { throw ScriptError("not built yet"); }
}
