// What the desktop program is built with: the drivers it can log on through and the console
// commands its engine runs.
#pragma once

namespace tvx {

// Safe to call more than once.
void RegisterDesktopDrivers();

}  // namespace tvx
