// Placeholder until the handlers land.
#include "commands/console_commands.h"
namespace tvx {
void ExecuteVariable(TVxOracleScript&) { throw ScriptError("not built yet"); }
void ExecutePrint(TVxOracleScript&) { throw ScriptError("not built yet"); }
void ExecuteLob(TVxOracleScript&) { throw ScriptError("not built yet"); }
void BindVariables(TVxOracleScript&, oracle::Query&, const std::string&) {}
void ReadBackVariables(TVxOracleScript&, oracle::Query&) {}
}
