// Finding and reading the file of an at-sign command.
#pragma once

#include <string>

#include "engine/script_lines.h"

namespace tvx {

struct ScriptFile {
    ScriptLines lines;
    std::string path;       // the file found
    std::string directory;  // its folder, where the files it names are looked for first
};

// `name` arrives upper-cased from the command text; ".sql" is added when it has no extension.
// The file is found ignoring letter case, first in `scriptDirectory` (when not empty), then in
// the working folder. Throws ScriptError when it is missing or cannot be read.
ScriptFile LoadScriptFile(const std::string& name, const std::string& scriptDirectory);

// The entry of folder `dir` named `name` ignoring the case of a-z (an exact match wins);
// empty when there is none.
std::string FindEntryIgnoringCase(const std::string& dir, const std::string& name);

// Resolves a path whose letter case may differ from the files on disk, component by component.
// Returns the path as it exists, or an empty string.
std::string FindPathIgnoringCase(const std::string& path);

}  // namespace tvx
