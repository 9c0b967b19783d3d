// A SELECT of the table and graph views, run on the engine's run thread in place of the engine.
#pragma once

#include <memory>
#include <string>

#include "data/table_result.h"
#include "engine/script_host.h"

namespace tvx {

namespace oracle { class Session; }

// Runs the offered SELECT as text mode would send it (substitution and bind variables applied),
// keeps at most MaxRowCount rows (0 or less: all of them) and writes the count lines. On a
// failure writes the located error report and returns null; `errorBox` then holds what the
// window is to show in its error box (empty after a user's cancel).
std::unique_ptr<TTableResult> RunTableQuery(OfferedCommand& command, oracle::Session& session, std::string& errorBox);

}  // namespace tvx
