// What the desktop program sets up before its data module and window exist; shared by its main
// and by the whole-program benchmark, so that both measure the same program.
#pragma once

namespace tvx {

// Process-wide settings, before any thread starts.
void PrepareProcess();
// The application's names (they place the settings file) and fonts; after QApplication exists.
void SetUpApplication();

}  // namespace tvx
