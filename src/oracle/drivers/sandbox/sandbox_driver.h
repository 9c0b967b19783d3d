// The sandbox database: the embedded default database on SQLite, served for the database names
// SANDBOX and SANDBOX:<name>; SANDBOX:MEMORY is an in-memory sandbox of this driver object.
#pragma once

#include <memory>

#include "oracle/driver.h"

namespace tvx::oracle::sandbox {

std::shared_ptr<Driver> makeSandboxDriver();

// "SANDBOX" -> "DEFAULT", "sandbox:Test" -> "TEST"; empty when the name is not a sandbox's.
std::string sandboxName(const std::string& database);

}  // namespace tvx::oracle::sandbox
