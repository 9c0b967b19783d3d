// Finding and reading the file of an at-sign command.
#pragma once

#include <string>
#include <vector>

#include "engine/script_lines.h"

namespace tvx {

struct ScriptFile {
    ScriptLines lines;
    std::string path;       // the file found
    std::string directory;  // its folder, where the files it names are looked for first
};

// Where a relative script name is looked for.
enum class ScriptSearch {
    CallerFirst,     // @ and START: the calling script's folder, then the working folder
    CallerOnly,      // @@: the calling script's folder (the working folder when there is none)
};

class TVxOracleCommand;

// What @file, @@file and START file ask for: the file as typed, where to look for it, and the
// arguments after it (blank-separated; quotes around one are dropped).
struct NestedScriptCall {
    std::string file;
    std::vector<std::string> arguments;
    ScriptSearch search = ScriptSearch::CallerFirst;
};
NestedScriptCall ParseNestedScriptCall(const TVxOracleCommand& command);

// `name` is used as typed (file names are case-sensitive here); ".sql" is added when it has no
// extension. Throws ScriptError when it is missing or cannot be read.
ScriptFile LoadScriptFile(const std::string& name, const std::string& scriptDirectory,
                          ScriptSearch search = ScriptSearch::CallerFirst);

}  // namespace tvx
