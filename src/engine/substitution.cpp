// Substitution variables: &name references (and &FIELD(n), a column of the current row) are
// replaced just before a text goes to the server.
#include "engine/substitution.h"

#include <optional>
#include <string_view>
#include <vector>

#include "engine/oracle_script.h"
#include "text/vx_str_utils.h"
#include "util/str_to_int.h"

namespace tvx {
namespace {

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

constexpr char kAside = '\x01';

std::string Aside(std::string value, bool aside)
{
    if (aside)
        for (char& ch : value)
            if (ch == '&') ch = kAside;
    return value;
}

// The text with every `from` made `to`.
std::string Swapped(const std::string& text, char from, char to)
{
    std::string out = text;
    for (char& ch : out)
        if (ch == from) ch = to;
    return out;
}

}  // namespace

static std::string Substitute(TVxOracleScript& script, const std::string& text, bool valuesAside);

// SET DEFINE c: references start with c. The text is scanned with c in place of "&" ("&" itself,
// and in the values, kept aside as a character no text holds) and put back afterwards.
static std::string SubstituteWithCharacter(TVxOracleScript& script, const std::string& text, char c)
{
    const std::string result = Substitute(script, Swapped(Swapped(text, '&', kAside), c, '&'), true);
    return Swapped(Swapped(result, '&', c), kAside, '&');
}

std::string SubstituteReferences(TVxOracleScript& script, const std::string& text)
{
    if (!script.DefineOn)
        return text;
    if (script.DefineChar != '&')
        return SubstituteWithCharacter(script, text, script.DefineChar);
    return Substitute(script, text, false);
}

static std::string Substitute(TVxOracleScript& script, const std::string& text, bool valuesAside)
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
            result = ReplaceAll(result, reference, Aside(FieldValue(script, name), valuesAside));
            continue;
        }
        // "&&name" names the same variable as "&name" (SQL*Plus's define-once form).
        const size_t from = name[0] == '&' ? 1 : 0;
        const std::string lookup = name.substr(from, name.size() - from - (name.back() == '.' ? 1 : 0));
        if (!lookup.empty() && script.FindDefine(lookup, value))
            result = ReplaceAll(result, reference, Aside(value, valuesAside));
    }
    return result;
}

namespace {

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '#' || static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

std::string ReplaceConsoleReferences(TVxOracleScript& script, const std::string& text)
{
    const char mark = script.DefineChar;
    if (!script.DefineOn || text.find(mark) == std::string::npos)
        return text;
    std::string out;
    std::string value;
    for (size_t i = 0; i < text.size();) {
        // "&&name" is a reference like "&name".
        const size_t start = text[i] == mark && i + 1 < text.size() && text[i + 1] == mark ? i + 2 : i + 1;
        size_t end = start;
        while (text[i] == mark && end < text.size() && IsNameChar(text[end])) ++end;
        if (text[i] != mark || end == start || !script.FindDefine(text.substr(start, end - start), value)) {
            out += text[i++];
            continue;
        }
        out += value;
        i = end < text.size() && text[end] == '.' ? end + 1 : end;
    }
    return out;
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
