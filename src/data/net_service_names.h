// The database names the logon dialog offers: the net service names of tnsnames.ora and the
// names the built-in drivers know (the sandbox databases that exist).
#pragma once

#include <string>
#include <vector>

namespace tvx {

// The aliases defined in a tnsnames.ora text (NAME = (DESCRIPTION ...), several names may be
// separated by commas), upper-cased.
std::vector<std::string> ParseTnsNames(const std::string& text);

// tnsnames.ora from TNS_ADMIN, else ORACLE_HOME/network/admin, plus the drivers' names; sorted,
// without duplicates.
std::vector<std::string> NetServiceNames();

}  // namespace tvx
