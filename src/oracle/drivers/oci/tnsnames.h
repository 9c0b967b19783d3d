// The net service names of the client's tnsnames.ora, for the logon dialog.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tvx::oracle::oci {

// The client's network configuration folder: $TNS_ADMIN, else $ORACLE_HOME/network/admin, else
// <folder of the loaded client library>/network/admin (Instant Client). Empty when none applies.
std::string configFolder(const std::string& libraryFolder);

// The names tnsnames.ora in `folder` defines (following IFILE includes), upper-cased, sorted,
// without duplicates. Empty when the file is missing.
std::vector<std::string> netServiceNames(const std::string& folder);

// The names one tnsnames.ora text defines, as written; IFILE paths go to `includes`.
std::vector<std::string> parseNetServiceNames(std::string_view text, std::vector<std::string>& includes);

}  // namespace tvx::oracle::oci
