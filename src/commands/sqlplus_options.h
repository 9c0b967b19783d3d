// SQL*Plus's SET options beyond the engine's own table, with SQL*Plus's abbreviations, and the
// lines SHOW writes for every option.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/oracle_script.h"

namespace tvx {

// Sets a SQL*Plus option named by word 2 of SET; false when the word names none. Options that
// SQL*Plus has and this program does not keep write a note and are skipped.
bool SetSqlplusOption(TVxOracleScript& script, const std::string& word);

// The SHOW line of an option named by `word` (either table's spelling); false when none.
bool ShowOption(TVxOracleScript& script, const std::string& word);
// SHOW ALL: every option, one line each, in alphabetical order.
void ShowAllOptions(TVxOracleScript& script);

// The SHOW lines of the engine's own options (SET's first table).
std::vector<std::pair<std::string, std::string>> EngineOptionLines(const TVxOracleScript& script);

}  // namespace tvx
