// The console commands, one handler per command, registered with the engine by kind. Each reads
// the engine's CurrentCommand; a usage error is raised as ScriptError with the message to show.
#pragma once

#include <string>

#include "engine/oracle_script.h"

namespace tvx {

// Registers every handler below with the engine; safe to call more than once.
void RegisterConsoleCommands();

// SET and SHOW.
void ExecuteSet(TVxOracleScript& script);
void ExecuteShow(TVxOracleScript& script);

// DEFINE and UNDEFINE.
void ExecuteDefine(TVxOracleScript& script);
void ExecuteUndefine(TVxOracleScript& script);

// VARIABLE, PRINT, LOB.
void ExecuteVariable(TVxOracleScript& script);
void ExecutePrint(TVxOracleScript& script);
void ExecuteLob(TVxOracleScript& script);

// DESCRIBE, EXECUTE, EXTRACT.
void ExecuteDescribe(TVxOracleScript& script);
void ExecuteExecute(TVxOracleScript& script);
void ExecuteExtract(TVxOracleScript& script);

// CONNECT, DISCONNECT, PASSWORD.
void ExecuteConnect(TVxOracleScript& script);
void ExecuteDisconnect(TVxOracleScript& script);
void ExecutePassword(TVxOracleScript& script);

// EXIT and QUIT, WHENEVER, ACCEPT, COLUMN.
void ExecuteExit(TVxOracleScript& script);
void ExecuteWhenever(TVxOracleScript& script);
void ExecuteAccept(TVxOracleScript& script);
void ExecuteColumn(TVxOracleScript& script);
void ExecuteClear(TVxOracleScript& script);
void ExecuteBreak(TVxOracleScript& script);

// SPOOL and PROMPT (REMARK does nothing).
void ExecuteSpool(TVxOracleScript& script);
void ExecutePrompt(TVxOracleScript& script);

}  // namespace tvx
