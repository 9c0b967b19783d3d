#include "engine/script_file.h"

#include <filesystem>
#include <system_error>

#include "engine/oracle_command.h"
#include "engine/oracle_script.h"
#include "text/text_encoding.h"
#include "text/vx_str_utils.h"

namespace fs = std::filesystem;

namespace tvx {
namespace {

bool IsRegularFile(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Blank-separated words; a word in single or double quotes may hold blanks and loses its quotes.
std::vector<std::string> SplitArguments(std::string_view text)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        const char quote = text[i] == '"' || text[i] == '\'' ? text[i] : '\0';
        size_t end = quote ? text.find(quote, i + 1) : text.find(' ', i);
        if (end == std::string_view::npos) end = text.size();
        words.emplace_back(quote ? text.substr(i + 1, end - i - 1) : text.substr(i, end - i));
        i = quote && end < text.size() ? end + 1 : end;
    }
    return words;
}

}  // namespace

NestedScriptCall ParseNestedScriptCall(const TVxOracleCommand& command)
{
    NestedScriptCall call;
    const std::string typed = command.TypedText();
    std::string_view rest = typed;
    if (rest.rfind("@@", 0) == 0) {
        call.search = ScriptSearch::CallerOnly;
        rest.remove_prefix(2);
    } else if (rest.rfind('@', 0) == 0) {
        rest.remove_prefix(1);
    } else {
        const size_t blank = rest.find(' ');  // START file
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    }
    std::vector<std::string> words = SplitArguments(rest);
    if (!words.empty()) {
        call.file = words.front();
        call.arguments.assign(words.begin() + 1, words.end());
    }
    return call;
}

ScriptFile LoadScriptFile(const std::string& name, const std::string& scriptDirectory, ScriptSearch search)
{
    std::string fileName = Trim(name);
    if (fileName.empty())
        throw ScriptError("Не указано имя файла скрипта");
    if (fs::path(fileName).extension().empty())
        fileName += ".sql";

    std::string found;
    const bool relative = !fs::path(fileName).is_absolute();
    if (relative && !scriptDirectory.empty()) {
        const fs::path beside = fs::path(scriptDirectory) / fileName;
        if (IsRegularFile(beside))
            found = beside.lexically_normal().string();
    }
    const bool workingFolder = search == ScriptSearch::CallerFirst || scriptDirectory.empty() || !relative;
    if (found.empty() && workingFolder && IsRegularFile(fileName))
        found = fs::path(fileName).lexically_normal().string();
    if (found.empty())
        throw FileError("Файл " + fileName + " не найден");

    TextFileText text;
    try {
        text = ReadTextFileText(found);
    } catch (const std::exception& e) {
        throw FileError(e.what());
    }
    if (text.binary)
        throw ScriptError("Файл " + found + " не является текстовым");

    ScriptFile result;
    result.lines.setText(text.text);
    result.path = found;
    result.directory = fs::path(found).parent_path().string();
    return result;
}

}  // namespace tvx
