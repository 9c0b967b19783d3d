// COLUMN: how a column's values and heading print (FORMAT, HEADING, NOPRINT / PRINT, NULL,
// JUSTIFY, WRAPPED / TRUNCATED, CLEAR), and the definitions its values set (NEW_VALUE,
// OLD_VALUE). `COLUMN name` alone lists the column's settings.
#include "commands/command_tokens.h"
#include "commands/console_commands.h"
#include "engine/number_model.h"
#include "text/vx_str_utils.h"

namespace tvx {
namespace {

void SetNewValue(TVxOracleScript& script, const std::string& column, const std::string& name)
{
    for (auto& entry : script.ColumnNewValues)
        if (SameName(entry.first, column)) {
            entry.second = name;
            return;
        }
    script.ColumnNewValues.emplace_back(column, name);
}

void ForgetColumn(TVxOracleScript& script, const std::string& column)
{
    auto& formats = script.ColumnFormats;
    std::erase_if(formats, [&](const ColumnFormat& f) { return SameName(f.column, column); });
    std::erase_if(script.ColumnNewValues, [&](const auto& e) { return SameName(e.first, column); });
}

const Token& ValueOf(const std::vector<Token>& tokens, size_t& i, const char* option)
{
    if (i + 1 >= tokens.size())
        throw ScriptError(std::string("COLUMN: после ") + option + " нужно значение");
    return tokens[++i];
}

void ApplyFormat(ColumnFormat& f, const Token& value)
{
    const std::string model = UpperAscii(value.text);
    if (CharModelWidth(model) == 0 && !IsNumberModel(model))
        throw ScriptError("COLUMN: формат \"" + value.text + "\" не поддерживается (An или число из 9, 0, \",\", \".\", \"$\")");
    f.format = model;
}

// One option at tokens[i] (its value, when it takes one, after it); false when it is none.
bool ApplyOption(TVxOracleScript& script, ColumnFormat& f, const std::vector<Token>& tokens, size_t& i)
{
    const Token& t = tokens[i];
    if (Abbreviates(t, "FORMAT", 3)) ApplyFormat(f, ValueOf(tokens, i, "FORMAT"));
    else if (Abbreviates(t, "HEADING", 3)) { f.hasHeading = true; f.heading = ValueOf(tokens, i, "HEADING").text; }
    else if (Abbreviates(t, "NOPRINT", 5)) f.noPrint = true;
    else if (Abbreviates(t, "PRINT", 3)) f.noPrint = false;
    else if (Abbreviates(t, "NULL", 3)) { f.hasNull = true; f.nullText = ValueOf(tokens, i, "NULL").text; }
    else if (Abbreviates(t, "WRAPPED", 3) || Abbreviates(t, "WORD_WRAPPED", 3)) {
        f.wrapped = true;
        f.wordWrapped = Abbreviates(t, "WORD_WRAPPED", 3);
        f.truncated = false;
    } else if (Abbreviates(t, "TRUNCATED", 3)) { f.truncated = true; f.wrapped = f.wordWrapped = false; }
    else if (Abbreviates(t, "NEW_VALUE", 5)) SetNewValue(script, f.column, ValueOf(tokens, i, "NEW_VALUE").text);
    else if (Abbreviates(t, "OLD_VALUE", 5)) f.oldValue = ValueOf(tokens, i, "OLD_VALUE").text;
    else if (Abbreviates(t, "JUSTIFY", 3)) {
        const Token& v = ValueOf(tokens, i, "JUSTIFY");
        if (Abbreviates(v, "LEFT", 1)) f.justify = ColumnFormat::Justify::Left;
        else if (Abbreviates(v, "CENTER", 1) || Abbreviates(v, "CENTRE", 1)) f.justify = ColumnFormat::Justify::Center;
        else if (Abbreviates(v, "RIGHT", 1)) f.justify = ColumnFormat::Justify::Right;
        else throw ScriptError("COLUMN: JUSTIFY {LEFT | CENTER | RIGHT}");
    } else if (Is(t, {"ON", "OFF"}) || Abbreviates(t, "NEWLINE", 4) || Abbreviates(t, "FOLD_AFTER", 6) ||
               Abbreviates(t, "FOLD_BEFORE", 6) || Is(t, {"ENTMAP"})) {
        if (Is(t, {"ENTMAP"}) && i + 1 < tokens.size()) ++i;  // page-layout words: nothing to lay out here
    } else if (Abbreviates(t, "ALIAS", 3) || Abbreviates(t, "LIKE", 3)) {
        ValueOf(tokens, i, "ALIAS");
    } else {
        return false;
    }
    return true;
}

void ListColumn(TVxOracleScript& script, const std::string& column)
{
    const ColumnFormat* f = FindColumnFormat(script.ColumnFormats, column);
    std::string newValue;
    for (const auto& e : script.ColumnNewValues)
        if (SameName(e.first, column)) newValue = e.second;
    if (!f && newValue.empty())
        throw ScriptError("COLUMN " + column + " не определён");
    std::vector<std::string> lines{"COLUMN " + column + " ON"};
    if (f && f->hasHeading) lines.push_back("HEADING '" + f->heading + "' headsep '|'");
    if (f && !f->format.empty()) lines.push_back("FORMAT " + f->format);
    if (f && f->noPrint) lines.push_back("NOPRINT");
    if (f && f->hasNull) lines.push_back("NULL '" + f->nullText + "'");
    if (f && f->justify != ColumnFormat::Justify::Default)
        lines.push_back(std::string("JUSTIFY ") + (f->justify == ColumnFormat::Justify::Left ? "LEFT" : f->justify == ColumnFormat::Justify::Right ? "RIGHT" : "CENTER"));
    if (f && f->wrapped) lines.push_back(f->wordWrapped ? "WORD_WRAPPED" : "WRAPPED");
    if (f && f->truncated) lines.push_back("TRUNCATED");
    if (!newValue.empty()) lines.push_back("NEW_VALUE " + newValue);
    if (f && !f->oldValue.empty()) lines.push_back("OLD_VALUE " + f->oldValue);
    for (const std::string& l : lines)
        script.WriteLine(l, clNavy);
}

}  // namespace

void ExecuteColumn(TVxOracleScript& script)
{
    const std::vector<Token> tokens = Tokens(script.CurrentCommand->TypedText());
    if (tokens.size() < 2) {
        for (const ColumnFormat& f : script.ColumnFormats)
            ListColumn(script, f.column);
        return;
    }
    const std::string column = tokens[1].quoted ? tokens[1].text : UpperAscii(tokens[1].text);
    if (tokens.size() == 2) {
        ListColumn(script, column);
        return;
    }
    if (tokens.size() == 3 && Abbreviates(tokens[2], "CLEAR", 3)) {
        ForgetColumn(script, column);
        return;
    }
    // Settings change on a copy, so a bad option leaves the column as it was.
    ColumnFormat f;
    if (const ColumnFormat* existing = FindColumnFormat(script.ColumnFormats, column)) f = *existing;
    f.column = column;
    for (size_t i = 2; i < tokens.size(); ++i)
        if (!ApplyOption(script, f, tokens, i))
            throw ScriptError("Неизвестная опция \"" + tokens[i].text + "\" команды COLUMN");
    if (ColumnFormat* existing = FindColumnFormat(script.ColumnFormats, column)) *existing = f;
    else script.ColumnFormats.push_back(f);
}

}  // namespace tvx
