// Files named by console commands (LOB SAVE and LOAD, EXTRACT ... IN FILE), used by the name
// as typed.
#pragma once

#include <string>

namespace tvx {

// The content of a file to load into a LOB. For text (clob) a UTF-8 byte order mark is
// skipped and a file that is not valid UTF-8 is read as Windows-1251; otherwise the bytes are
// returned as they are. Throws ScriptError with the reason when the file cannot be read.
std::string ReadFileToLoad(const std::string& name, bool text);

}  // namespace tvx
