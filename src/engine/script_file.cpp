#include "engine/script_file.h"

#include <filesystem>
#include <system_error>

#include "engine/oracle_script.h"
#include "text/text_encoding.h"
#include "text/vx_str_utils.h"

namespace fs = std::filesystem;

namespace tvx {
std::string FindEntryIgnoringCase(const std::string& dir, const std::string& name)
{
    std::error_code ec;
    const fs::path folder(dir);
    if (fs::exists(folder / name, ec))
        return name;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string candidate = it->path().filename().string();
        if (EqualsIgnoreCase(candidate, name))
            return candidate;
    }
    return {};
}

std::string FindPathIgnoringCase(const std::string& path)
{
    fs::path p(path);
    fs::path current = p.is_absolute() ? p.root_path() : fs::path(".");
    for (const auto& part : p.relative_path()) {
        std::string s = part.string();
        if (s == "." || s == ".." || s.empty()) {
            current /= part;
            continue;
        }
        std::string found = FindEntryIgnoringCase(current.string(), s);
        if (found.empty())
            return {};
        current /= found;
    }
    std::error_code ec;
    if (!fs::is_regular_file(current, ec))
        return {};
    return p.is_absolute() ? current.string() : current.lexically_normal().string();
}

ScriptFile LoadScriptFile(const std::string& name, const std::string& scriptDirectory)
{
    std::string fileName = Trim(name);
    if (fileName.empty())
        throw ScriptError("Не указано имя файла скрипта");
    if (fs::path(fileName).extension().empty())
        fileName += ".sql";

    std::string found;
    if (!fs::path(fileName).is_absolute() && !scriptDirectory.empty())
        found = FindPathIgnoringCase((fs::path(scriptDirectory) / fileName).string());
    if (found.empty())
        found = FindPathIgnoringCase(fileName);
    if (found.empty())
        throw ScriptError("Файл " + fileName + " не найден");

    TextFile text;
    try {
        text = ReadTextFile(found);
    } catch (const std::exception& e) {
        throw ScriptError(e.what());
    }
    if (text.binary)
        throw ScriptError("Файл " + found + " не является текстовым");

    ScriptFile result;
    for (const auto& line : text.lines)
        result.lines.push_back(line);
    result.path = found;
    result.directory = fs::path(found).parent_path().string();
    return result;
}

}  // namespace tvx
