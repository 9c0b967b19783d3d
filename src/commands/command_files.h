// Files named by console commands (LOB SAVE and LOAD, EXTRACT ... IN FILE). A file name reaches
// a command upper-cased, as all of a console command's text does, so on a case-sensitive file
// system the name is matched against what is on disk ignoring the letter case.
#pragma once

#include <string>

namespace tvx {

// The path to write: every folder of it, and the file itself when it exists, as found on disk
// ignoring case; a file that does not exist yet keeps the name as given. A folder that cannot
// be found is kept as given, so that writing then fails with the system's reason.
std::string ResolveFileToWrite(const std::string& name);

// The content of a file to load into a LOB. For text (clob) a UTF-8 byte order mark is
// skipped and a file that is not valid UTF-8 is read as Windows-1251; otherwise the bytes are
// returned as they are. Throws ScriptError with the reason when the file cannot be read.
std::string ReadFileToLoad(const std::string& name, bool text);

}  // namespace tvx
