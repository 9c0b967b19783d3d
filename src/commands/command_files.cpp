#include "commands/command_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/oracle_script.h"
#include "engine/script_file.h"
#include "text/text_encoding.h"
#include "text/vx_str_utils.h"

namespace fs = std::filesystem;

namespace tvx {

std::string ResolveFileToWrite(const std::string& name)
{
    fs::path given(name);
    fs::path current = given.is_absolute() ? given.root_path() : fs::path();
    bool found = true;
    for (const auto& part : given.relative_path()) {
        std::string s = part.string();
        if (found && !s.empty() && s != "." && s != "..") {
            std::string entry = FindEntryIgnoringCase((current.empty() ? fs::path(".") : current).string(), s);
            if (!entry.empty())
                s = entry;
            else
                found = false;  // what follows cannot exist either
        }
        current /= s;
    }
    return current.string();
}

std::string ReadFileToLoad(const std::string& name, bool text)
{
    std::string path = FindPathIgnoringCase(name);
    if (path.empty())
        throw ScriptError("Файл " + name + " не найден");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ScriptError("Не удалось открыть файл " + path + ": " + std::strerror(errno));
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad())
        throw ScriptError("Ошибка чтения файла " + path);
    std::string data = buffer.str();
    if (!text)
        return data;
    if (data.rfind("\xEF\xBB\xBF", 0) == 0)
        data.erase(0, 3);
    return IsValidUtf8(data) ? data : Cp1251ToUtf8(data);
}

}  // namespace tvx
