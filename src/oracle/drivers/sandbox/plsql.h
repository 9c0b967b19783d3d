// A small PL/SQL interpreter: anonymous blocks and stored procedures with scalar variables,
// assignments, IF, FOR and WHILE loops, SQL statements, SELECT INTO, DBMS_OUTPUT and calls.
// Expressions are evaluated by SQLite through the sandbox's SQL translation.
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

// Runs an anonymous block (or CALL statement) with the host's bind variables.
void runPlsqlBlock(SandboxConnection& connection, const std::string& text, std::vector<BindVariable>& binds);

}  // namespace tvx::oracle::sandbox
