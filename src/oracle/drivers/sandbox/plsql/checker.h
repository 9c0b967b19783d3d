// Name checks of a unit as CREATE compiles it.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace tvx::oracle::sandbox::plsql {

// The errors (byte offset, PLS- text) of calls and assignments to names declared nowhere.
std::vector<std::pair<size_t, std::string>> checkNames(sqlite3* db, const std::string& owner, const std::string& type,
                                                       const std::string& source);

}  // namespace tvx::oracle::sandbox::plsql
