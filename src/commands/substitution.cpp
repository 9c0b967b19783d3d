// Placeholder until the handlers land.
#include "commands/console_commands.h"
namespace tvx {
void ExecuteDefine(TVxOracleScript&) { throw ScriptError("not built yet"); }
void ExecuteUndefine(TVxOracleScript&) { throw ScriptError("not built yet"); }
std::string SubstituteReferences(TVxOracleScript&, const std::string& text) { return text; }
std::string FieldName(TVxOracleScript&, const std::string&) { return {}; }
std::string FieldValue(TVxOracleScript&, const std::string&) { return {}; }
}
