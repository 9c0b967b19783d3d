// DEFINE and UNDEFINE: the engine's NAME=value list of substitution variables, which the
// statement executor puts in place of &name references.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/console_commands.h"
#include "text/vx_str_utils.h"

namespace tvx {
namespace {

// Index of the entry whose name part equals `name` ignoring letter case; -1 when absent.
int DefineIndex(const std::vector<std::string>& defines, std::string_view name)
{
    for (size_t i = 0; i < defines.size(); ++i) {
        std::string_view entry = defines[i];
        if (EqualsIgnoreCase(entry.substr(0, entry.find('=')), name))
            return static_cast<int>(i);
    }
    return -1;
}

// The list as one text: NAME=value lines, trailing blanks and line breaks dropped.
std::string DefinesText(const std::vector<std::string>& defines)
{
    std::string text;
    for (const std::string& entry : defines) {
        text += entry;
        text += "\r\n";
    }
    return TrimRight(text);
}

}  // namespace

void ExecuteDefine(TVxOracleScript& script)
{
    const TVxOracleCommand& command = *script.CurrentCommand;
    const std::string text = command.Text();
    const std::string t = UpperAscii(CollapseSpaces(Utf8Mid(text, static_cast<size_t>(WordStart(text, 2) - 1))));
    const size_t eq = t.find('=');
    const std::string name = eq == std::string::npos ? t : Trim(std::string_view(t).substr(0, eq));
    // The value as typed: letter case kept, double quotes dropped.
    const std::string value = Trim(DeleteChars(ValueAfter(command.SourceText(), "=", {}), "\""));

    std::vector<std::string>& defines = script.Defines;
    if (t.empty()) {
        if (defines.empty())
            throw ScriptError("Переменные не определены");
        script.WriteLine(DefinesText(defines), clNavy);
        return;
    }
    if (eq != std::string::npos && name.empty())
        throw ScriptError("Определите название переменной до знака =");
    const int index = DefineIndex(defines, name);
    if (!value.empty()) {
        std::string entry;
        entry.reserve(name.size() + 1 + value.size());
        entry.append(name).append("=").append(value);
        if (index < 0)
            defines.push_back(std::move(entry));
        else
            defines[index] = std::move(entry);
        return;
    }
    if (eq != std::string::npos)
        throw ScriptError("Определите значение переменной " + name + " после знака =");
    if (index < 0)
        throw ScriptError("Переменная " + name + " не определена");
    const std::string& entry = defines[index];
    script.WriteLine(name + " = " + entry.substr(entry.find('=') + 1), clNavy);
}

void ExecuteUndefine(TVxOracleScript& script)
{
    const std::string text = script.CurrentCommand->Text();
    const int count = CountSpaces(text);
    // Split once: the text is normalized, so words 2 .. count + 1 are the names given.
    size_t start = text.find(' ');
    for (int k = 2; k <= count + 1; ++k) {
        size_t end = text.find(' ', start + 1);
        const std::string word = text.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        const int index = DefineIndex(script.Defines, word);
        if (index < 0)
            throw ScriptError("Переменная " + word + " не определена");
        script.Defines.erase(script.Defines.begin() + index);
        start = end;
    }
}

}  // namespace tvx
