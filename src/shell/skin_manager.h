// The look-and-feel options that belong to the skin manager rather than to the profile. Skins
// themselves come later; the two flags are kept, stored and offered in the preferences already.
#pragma once

namespace tvx {

struct TSkinManager {
    bool ExtendedBorders = false;
    bool Minimizing = false;
};

extern TSkinManager SkinManager;

}  // namespace tvx
