// The console commands the engine executes itself, one handler per command. Each reads the
// engine's CurrentCommand; a usage error is raised as ScriptError with the message to show.
#pragma once

#include <string>

#include "engine/oracle_script.h"

namespace tvx {

// SET and SHOW.
void ExecuteSet(TVxOracleScript& script);
void ExecuteShow(TVxOracleScript& script);

// DEFINE and UNDEFINE; &name references; &FIELD(n).
void ExecuteDefine(TVxOracleScript& script);
void ExecuteUndefine(TVxOracleScript& script);
std::string SubstituteReferences(TVxOracleScript& script, const std::string& text);
std::string FieldName(TVxOracleScript& script, const std::string& reference);
std::string FieldValue(TVxOracleScript& script, const std::string& reference);

// VARIABLE, PRINT, LOB; binding and reading back bind variables.
void ExecuteVariable(TVxOracleScript& script);
void ExecutePrint(TVxOracleScript& script);
void ExecuteLob(TVxOracleScript& script);
void BindVariables(TVxOracleScript& script, oracle::Query& target, const std::string& text);
void ReadBackVariables(TVxOracleScript& script, oracle::Query& target);

// DESCRIBE, EXECUTE, EXTRACT.
void ExecuteDescribe(TVxOracleScript& script);
void ExecuteExecute(TVxOracleScript& script);
void ExecuteExtract(TVxOracleScript& script);

// CONNECT, DISCONNECT, PASSWORD.
void ExecuteConnect(TVxOracleScript& script);
void ExecuteDisconnect(TVxOracleScript& script);
void ExecutePassword(TVxOracleScript& script);

// SPOOL and PROMPT (REMARK does nothing).
void ExecuteSpool(TVxOracleScript& script);
void ExecutePrompt(TVxOracleScript& script);

}  // namespace tvx
