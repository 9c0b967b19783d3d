#include "commands/command_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/oracle_script.h"
#include "text/text_encoding.h"
#include "text/vx_str_utils.h"

namespace fs = std::filesystem;

namespace tvx {

std::string ReadFileToLoad(const std::string& name, bool text)
{
    const std::string& path = name;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        throw FileError("Файл " + name + " не найден");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw FileError("Не удалось открыть файл " + path + ": " + std::strerror(errno));
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad())
        throw FileError("Ошибка чтения файла " + path);
    std::string data = buffer.str();
    if (!text)
        return data;
    if (data.rfind("\xEF\xBB\xBF", 0) == 0)
        data.erase(0, 3);
    return IsValidUtf8(data) ? data : Cp1251ToUtf8(data);
}

}  // namespace tvx
