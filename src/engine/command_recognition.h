// Telling console commands, PL/SQL units and SQL statements apart, and finding the object a
// statement names. All tests work on the normalized text of the command so far and its first two
// words (each without a final semicolon).
#pragma once

#include <string>
#include <string_view>

namespace tvx {

// The console kind of a command starting with w1 w2, or 0.
int ConsoleCommandKind(std::string_view w1, std::string_view w2);

// Whether a first word starts a SQL statement or a PL/SQL block (anything else that is no console
// command is an unknown command).
bool StartsStatement(std::string_view w1);

struct BlockStart {
    int kind = 0;          // 1000 to 1007 (a WITH FUNCTION query: 2001), or 0 when no block starts
    int namePosition = 0;  // word number of the unit's name
};
BlockStart PlsqlBlockKind(const std::string& normalized, std::string_view w1);

struct SqlKind {
    int kind = 2000;
    int namePosition = 3;
};
SqlKind SqlStatementKind(const std::string& normalized, std::string_view w1, std::string_view w2);

// The object name of a finished command of `kind`, found in the normalized text from word
// `namePosition` on; empty for kinds without a rule.
std::string CommandObjectName(const std::string& normalized, int kind, int namePosition);

}  // namespace tvx
