// What follows every logon of a host without windows (and the window's data module reuses):
// the server version number, the connection banner and the client information.
#pragma once

#include <string>

#include "engine/oracle_script.h"

namespace tvx {

// The server release as a number: the dotted release after " RELEASE " with every "." turned
// into "0" (10.2.0.4.0 gives 1002000400). `previous` is kept when the banner names no release.
int ServerVersionFromBanner(const std::string& banner, int previous);

// Reads the banner, sets the engine's ServerVersion, writes "Подключение к:" and the banner,
// and tells the server the program's name. Returns the banner.
std::string ApplyAfterLogon(TVxOracleScript& script, oracle::Session& session);

}  // namespace tvx
