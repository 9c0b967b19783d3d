// The drivers tarvex-cli is built with, registered with the driver registry.
#pragma once

namespace tvx::cli {

// Safe to call more than once.
void RegisterBuiltInDrivers();

}  // namespace tvx::cli
