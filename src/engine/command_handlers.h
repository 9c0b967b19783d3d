// The console commands the engine executes are not part of it: each is registered here by its
// command kind, once at start-up, by whoever builds a program with them.
#pragma once

#include <functional>

namespace tvx {

class TVxOracleScript;

// Executes the engine's CurrentCommand; a usage error is raised as ScriptError.
using CommandHandler = std::function<void(TVxOracleScript& script)>;

// Registers (or replaces) the handler of a console command kind. Call before any run starts:
// runs read the table without a lock.
void RegisterCommandHandler(int kind, CommandHandler handler);
// The handler of a kind; null when none is registered.
const CommandHandler* FindCommandHandler(int kind);

}  // namespace tvx
