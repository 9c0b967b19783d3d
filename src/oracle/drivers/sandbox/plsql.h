// What the rest of the sandbox calls of the PL/SQL engine (plsql/): compiling unit sources,
// running blocks, stored functions in SQL.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "oracle/driver.h"
#include "oracle/drivers/sandbox/sql_lexer.h"

namespace tvx::oracle::sandbox {

class SandboxConnection;

// A compile error: 1-based line and column in the unit's source.
struct PlsqlSyntaxError {
    int line;
    int position;
    std::string text;
};

// Checks that a unit's source parses ("PROCEDURE p IS ... END;"). Returns the errors found.
std::vector<PlsqlSyntaxError> checkUnitSource(const std::string& type, const std::string& source);

// For SQLite's "no such function: NAME": registers the stored function NAME of the session's
// schema with SQLite. False when there is no such function (or it is registered already).
bool registerStoredFunction(SandboxConnection& connection, const std::string& sqliteMessage);

// For SQLite's "no such function: DBMS_LOB.X": DBMS_LOB's read functions for SQL.
bool registerLobFunction(SandboxConnection& connection, const std::string& name);

// Row triggers: the SQLite triggers that call the engine for each row of their table.
void registerTriggerFunctions(SandboxConnection& connection);
void installTriggerHooks(SandboxConnection& connection, const std::string& owner, const std::string& name,
                         const std::string& source);
void dropTriggerHooks(SandboxConnection& connection, const std::string& owner, const std::string& name);
// Statement triggers of the DML statement `tokens`, BEFORE or AFTER it. Throws OracleError.
void fireStatementTriggers(SandboxConnection& connection, const std::vector<Token>& tokens, const std::string& timing);
bool triggersExist(SandboxConnection& connection);
void setTriggerEnabled(SandboxConnection& connection, const std::string& owner, const std::string& name, bool enabled);
// Whether PL/SQL runs inside a SQL statement: its own statements need no savepoint of their own.
bool insideSqlCallback(SandboxConnection& connection);

// TABLE(f(args)) in SQL: the name of the SQLite table-valued function (made on first use) that
// gives f's rows, with their attributes as columns; empty when f is no function returning a
// collection.
std::string tableFunctionModule(SandboxConnection& connection, const std::string& dotted);

// Runs an anonymous block (or CALL statement) with the host's bind variables.
void runPlsqlBlock(SandboxConnection& connection, const std::string& text, std::vector<BindVariable>& binds);

}  // namespace tvx::oracle::sandbox
