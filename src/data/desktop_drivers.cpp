#include "data/desktop_drivers.h"

#include "commands/console_commands.h"
#include "oracle/driver_registry.h"
#include "oracle/drivers/oci/oci_driver.h"
#include "oracle/drivers/sandbox/sandbox_driver.h"

namespace tvx {

void RegisterDesktopDrivers()
{
    static const bool registered = [] {
        // The Oracle client serves every name; the sandbox, added later, is asked first.
        oracle::DriverRegistry::instance().add(oracle::oci::makeOciDriver());
        oracle::DriverRegistry::instance().add(oracle::sandbox::makeSandboxDriver());
        RegisterConsoleCommands();
        return true;
    }();
    (void)registered;
}

}  // namespace tvx
