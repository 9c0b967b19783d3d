#include "data/desktop_drivers.h"

#include "commands/console_commands.h"
#include "oracle/driver_registry.h"
#include "oracle/drivers/sandbox/sandbox_driver.h"

namespace tvx {

void RegisterDesktopDrivers()
{
    static const bool registered = [] {
        oracle::DriverRegistry::instance().add(oracle::sandbox::makeSandboxDriver());
        RegisterConsoleCommands();
        return true;
    }();
    (void)registered;
}

}  // namespace tvx
