// The resources built into the program's library (completion lists, help pages): registered
// before the first use, which a static library cannot do by itself.
#pragma once

namespace tvx {

void InitResources();

}  // namespace tvx
