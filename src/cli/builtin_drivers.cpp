#include "cli/builtin_drivers.h"

#include "oracle/driver_registry.h"
#include "oracle/drivers/sandbox/sandbox_driver.h"

namespace tvx::cli {

void RegisterBuiltInDrivers()
{
    static const bool registered = [] {
        oracle::DriverRegistry::instance().add(oracle::sandbox::makeSandboxDriver());
        return true;
    }();
    (void)registered;
}

}  // namespace tvx::cli
