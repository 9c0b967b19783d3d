// The embedded sandbox database: an Oracle-like database on SQLite, served for the database
// names SANDBOX and SANDBOX:<name>.
#pragma once

#include <memory>

#include "oracle/driver.h"

namespace tvx::oracle::sandbox {

std::shared_ptr<Driver> makeSandboxDriver();

}  // namespace tvx::oracle::sandbox
