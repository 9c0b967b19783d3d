// Substitution variables: DEFINE and UNDEFINE keep the engine's NAME=value list, and the
// statement executor replaces &name references (and &FIELD(n), a column of the current row)
// just before a text goes to the server.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/console_commands.h"
#include "commands/str_to_int.h"
#include "engine/vx_str_utils.h"

namespace tvx {
namespace {

// Index of the entry whose name part equals `name` ignoring letter case; -1 when absent.
int DefineIndex(const std::vector<std::string>& defines, std::string_view name)
{
    for (size_t i = 0; i < defines.size(); ++i) {
        std::string_view entry = defines[i];
        if (SameName(entry.substr(0, entry.find('=')), name))
            return static_cast<int>(i);
    }
    return -1;
}

// Every occurrence of `from` replaced by `to` in one pass; the inserted text is not searched.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to)
{
    size_t pos = text.find(from);
    if (pos == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size() + to.size());
    size_t start = 0;
    while (pos != std::string::npos) {
        out.append(text, start, pos - start);
        out += to;
        start = pos + from.size();
        pos = text.find(from, start);
    }
    out.append(text, start, std::string::npos);
    return out;
}

bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && EqualsIgnoreCase(s.substr(0, prefix.size()), prefix);
}

// The column a FIELD(n) reference addresses in the current row; -1 when no result is open.
int FieldIndex(TVxOracleScript& script, const std::string& reference)
{
    const std::string indexText = ExtractWord(2, reference, "()");
    oracle::DataSet& ds = script.ResultSet();
    if (!ds.active())
        return -1;
    std::optional<int32_t> index = StrToInt32(indexText);
    if (!index)
        throw ScriptError("Индекс FIELD " + indexText + " не является допустимым числом");
    if (*index < 0 || *index > ds.fieldCount() - 1)
        throw ScriptError("Индекс FIELD должен находиться в диапазоне от 0 до " + std::to_string(ds.fieldCount() - 1));
    return *index;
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

std::string SubstituteReferences(TVxOracleScript& script, const std::string& text)
{
    if (text.find('&') == std::string::npos)
        return text;  // the common case: nothing to look for
    const std::vector<std::string> names = SubstitutionNames(text);
    if (names.empty())
        return text;
    std::string result = text;
    std::string value;
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        const std::string reference = "&" + name;
        if (StartsWithIgnoreCase(reference, "&FIELD(")) {
            result = ReplaceAll(result, reference, FieldValue(script, name));
            continue;
        }
        const std::string lookup = name.back() == '.' ? name.substr(0, name.size() - 1) : name;
        if (script.FindDefine(lookup, value))
            result = ReplaceAll(result, reference, value);
    }
    return result;
}

std::string FieldName(TVxOracleScript& script, const std::string& reference)
{
    const int index = FieldIndex(script, reference);
    if (index < 0)
        return {};
    return script.ResultSet().field(index).name;
}

std::string FieldValue(TVxOracleScript& script, const std::string& reference)
{
    const int index = FieldIndex(script, reference);
    if (index < 0)
        return {};
    const oracle::DataSet& ds = script.ResultSet();
    return ds.fieldIsNull(index) ? std::string() : std::string(ds.fieldText(index));
}

}  // namespace tvx
