// Registers the drivers built into the program with the driver registry.
#pragma once

namespace tvx {

// Safe to call more than once.
void RegisterBuiltInDrivers();

}  // namespace tvx
