#include "commands/sqlplus_options.h"

#include <algorithm>
#include <optional>

#include "text/vx_str_utils.h"
#include "util/str_to_int.h"

namespace tvx {
namespace {

// What an option's setter reads: the normalized words and the typed value after the option word.
struct OptionArgs {
    const std::string& text;  // normalized command text
    std::string typedValue;   // the typed text after the option word, outer quotes removed
    bool finalSemicolon = false;  // the line ended in ";", which the normalized text drops
    std::string word(int n) const { return ExtractWord(n, text, " "); }
};

bool OnOff(const std::string& value, const char* name)
{
    if (value == "ON") return true;
    if (value == "OFF") return false;
    throw ScriptError(std::string(name) + " должен быть установлен в ON или OFF");
}

int Number(const std::string& value, int min, const char* name)
{
    const std::optional<int32_t> n = StrToInt32(value);
    if (!n)
        throw ScriptError(value + " не является допустимым числом");
    if (*n < min)
        throw ScriptError("Значение " + std::string(name) + " должно быть не меньше " + std::to_string(min));
    return *n;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string Unquoted(std::string s)
{
    if (s.size() >= 2 && (s[0] == '\'' || s[0] == '"') && s.back() == s[0])
        return s.substr(1, s.size() - 2);
    return s;
}

// SET MARKUP CSV ON [DELIMITER c] [QUOTE ON | OFF]; HTML is not made here.
void SetMarkup(TVxOracleScript& s, const OptionArgs& a)
{
    if (a.word(3) != "CSV")
        throw ScriptError("Разметка " + a.word(3) + " не поддерживается: SET MARKUP CSV {ON | OFF} [DELIMITER c] [QUOTE {ON | OFF}]");
    s.MarkupCsv = OnOff(a.word(4), "MARKUP CSV");
    for (int k = 5; !a.word(k).empty(); k += 2) {
        const std::string key = a.word(k);
        if (key.rfind("DELIM", 0) == 0) {
            std::string d = Unquoted(a.word(k + 1));
            if (d.empty() && a.finalSemicolon) d = ";";  // DELIMITER ; names the ";", ending no statement
            if (d.size() != 1)
                throw ScriptError("DELIMITER должен быть одним символом");
            s.CsvDelimiter = d[0];
        } else if (key == "QUOTE") {
            s.CsvQuote = OnOff(a.word(k + 1), "QUOTE");
        } else {
            throw ScriptError("Неизвестная опция \"" + key + "\" команды SET MARKUP");
        }
    }
}

void SetDefineOption(TVxOracleScript& s, const OptionArgs& a)
{
    const std::string v = a.word(3);
    if (v == "ON" || v == "OFF") {
        s.DefineOn = v == "ON";
        if (s.DefineOn) s.DefineChar = '&';  // ON brings the default character back
        return;
    }
    const std::string c = Unquoted(a.typedValue);
    if (c.size() != 1 || std::isalnum(static_cast<unsigned char>(c[0])) || c[0] == ' ')
        throw ScriptError("DEFINE должен быть установлен в ON, OFF или один символ, не буква и не цифра");
    s.DefineOn = true;
    s.DefineChar = c[0];
}

using Setter = void (*)(TVxOracleScript&, const OptionArgs&);
using Shower = std::string (*)(const TVxOracleScript&);

struct Option {
    std::string_view full;
    std::string_view shortest;
    Setter set;   // null: SQL*Plus's option that this program does not keep
    Shower show;
};

#define TVX_SWITCH(field, name)                                                                   \
    [](TVxOracleScript& s, const OptionArgs& a) { s.field = OnOff(a.word(3), name); },           \
        [](const TVxOracleScript& s) { return std::string(s.field ? "ON" : "OFF"); }
#define TVX_NUMBER(field, min, name)                                                              \
    [](TVxOracleScript& s, const OptionArgs& a) { s.field = Number(a.word(3), min, name); },     \
        [](const TVxOracleScript& s) { return std::to_string(s.field); }
#define TVX_TEXT(field)                                                                           \
    [](TVxOracleScript& s, const OptionArgs& a) { s.field = Unquoted(a.typedValue); },           \
        [](const TVxOracleScript& s) { return Quoted(s.field); }

// The widest fetch SQL*Plus allows.
constexpr int kMaxArraySize = 5000;

const Option kOptions[] = {
    {"ARRAYSIZE", "ARRAY",
     [](TVxOracleScript& s, const OptionArgs& a) {
         const int rows = Number(a.word(3), 1, "ARRAYSIZE");
         if (rows > kMaxArraySize)
             throw ScriptError("Значение ARRAYSIZE должно быть не больше " + std::to_string(kMaxArraySize));
         s.ArraySize = rows;
     },
     [](const TVxOracleScript& s) { return std::to_string(s.ArraySize); }},
    {"COLSEP", "COLSEP", TVX_TEXT(ColSep)},
    {"DEFINE", "DEF", SetDefineOption,
     [](const TVxOracleScript& s) { return s.DefineOn ? Quoted(std::string(1, s.DefineChar)) : std::string("OFF"); }},
    {"LINESIZE", "LIN", TVX_NUMBER(LineSize, 1, "LINESIZE")},
    {"LONG", "LONG", TVX_NUMBER(LongWidth, 1, "LONG")},
    {"MARKUP", "MARK", SetMarkup,
     [](const TVxOracleScript& s) {
         return std::string("CSV ") + (s.MarkupCsv ? "ON" : "OFF") + " DELIMITER " + s.CsvDelimiter +
                " QUOTE " + (s.CsvQuote ? "ON" : "OFF");
     }},
    {"NEWPAGE", "NEWP", [](TVxOracleScript& s, const OptionArgs& a) {
         s.NewPage = a.word(3) == "NONE" ? -1 : Number(a.word(3), 0, "NEWPAGE"); },
     [](const TVxOracleScript& s) { return s.NewPage < 0 ? std::string("NONE") : std::to_string(s.NewPage); }},
    {"NULL", "NULL", TVX_TEXT(NullText)},
    {"NUMFORMAT", "NUMF", TVX_TEXT(NumFormat)},
    {"NUMWIDTH", "NUM", TVX_NUMBER(NumWidth, 1, "NUMWIDTH")},
    {"PAGESIZE", "PAGES", [](TVxOracleScript& s, const OptionArgs& a) {
         s.PageSize = Number(a.word(3), 0, "PAGESIZE");
         s.PageSizeSet = true; },
     [](const TVxOracleScript& s) { return std::to_string(s.PageSize); }},
    {"SQLBLANKLINES", "SQLBL", TVX_SWITCH(SqlBlankLines, "SQLBLANKLINES")},
    {"TAB", "TAB", TVX_SWITCH(Tab, "TAB")},
    {"TERMOUT", "TERM", TVX_SWITCH(TermOut, "TERMOUT")},
    {"TRIMOUT", "TRIM", TVX_SWITCH(TrimOut, "TRIMOUT")},
    {"TRIMSPOOL", "TRIMS", TVX_SWITCH(TrimSpool, "TRIMSPOOL")},
    {"VERIFY", "VER", TVX_SWITCH(Verify, "VERIFY")},
    // SQL*Plus's options that change nothing here.
    {"APPINFO", "APPI", nullptr, nullptr}, {"AUTOCOMMIT", "AUTO", nullptr, nullptr},
    {"AUTOPRINT", "AUTOP", nullptr, nullptr}, {"AUTORECOVERY", "AUTORECOVERY", nullptr, nullptr},
    {"BLOCKTERMINATOR", "BLO", nullptr, nullptr}, {"CMDSEP", "CMDS", nullptr, nullptr},
    {"COLINVISIBLE", "COLINVISIBLE", nullptr, nullptr}, {"COMPATIBILITY", "COM", nullptr, nullptr},
    {"CONCAT", "CON", nullptr, nullptr}, {"COPYCOMMIT", "COPYC", nullptr, nullptr},
    {"COPYTYPECHECK", "COPYTYPECHECK", nullptr, nullptr}, {"DESCRIBE", "DESCRIBE", nullptr, nullptr},
    {"EMBEDDED", "EMB", nullptr, nullptr}, {"ERRORLOGGING", "ERRORL", nullptr, nullptr},
    {"ESCAPE", "ESC", nullptr, nullptr}, {"ESCCHAR", "ESCCHAR", nullptr, nullptr},
    {"EXITCOMMIT", "EXITC", nullptr, nullptr}, {"FLAGGER", "FLAGGER", nullptr, nullptr},
    {"FLUSH", "FLU", nullptr, nullptr}, {"HEADSEP", "HEADS", nullptr, nullptr},
    {"INSTANCE", "INSTANCE", nullptr, nullptr}, {"LOBOFFSET", "LOBOF", nullptr, nullptr},
    {"LOBPREFETCH", "LOBPREFETCH", nullptr, nullptr}, {"LOGSOURCE", "LOGSOURCE", nullptr, nullptr},
    {"LONGCHUNKSIZE", "LONGC", nullptr, nullptr}, {"PAUSE", "PAU", nullptr, nullptr},
    {"RECSEP", "RECSEP", nullptr, nullptr}, {"RECSEPCHAR", "RECSEPCHAR", nullptr, nullptr},
    {"ROWPREFETCH", "ROWPREFETCH", nullptr, nullptr}, {"SCAN", "SCAN", nullptr, nullptr},
    {"SECUREDCOL", "SECUREDCOL", nullptr, nullptr}, {"SHIFTINOUT", "SHIFT", nullptr, nullptr},
    {"SHOWMODE", "SHOWMODE", nullptr, nullptr}, {"SPACE", "SPACE", nullptr, nullptr},
    {"SQLCASE", "SQLC", nullptr, nullptr}, {"SQLCONTINUE", "SQLCO", nullptr, nullptr},
    {"SQLNUMBER", "SQLN", nullptr, nullptr}, {"SQLPLUSCOMPATIBILITY", "SQLPLUSCOMPAT", nullptr, nullptr},
    {"SQLPREFIX", "SQLPRE", nullptr, nullptr}, {"SQLPROMPT", "SQLP", nullptr, nullptr},
    {"SQLTERMINATOR", "SQLT", nullptr, nullptr}, {"STATEMENTCACHE", "STATEMENTC", nullptr, nullptr},
    {"SUFFIX", "SUF", nullptr, nullptr}, {"UNDERLINE", "UND", nullptr, nullptr},
    {"XMLOPTIMIZATIONCHECK", "XMLOPT", nullptr, nullptr},
};

#undef TVX_SWITCH
#undef TVX_NUMBER
#undef TVX_TEXT

const Option* FindOption(const std::string& word)
{
    for (const Option& o : kOptions)
        if (word.size() >= o.shortest.size() && word.size() <= o.full.size() && o.full.substr(0, word.size()) == word)
            return &o;
    return nullptr;
}

}  // namespace

bool SetSqlplusOption(TVxOracleScript& script, const std::string& word)
{
    const Option* o = FindOption(word);
    if (!o)
        return false;
    if (!o->set) {
        script.WriteLine("Опция SET " + std::string(o->full) + " не поддерживается и пропущена", clNavy);
        return true;
    }
    const TVxOracleCommand& command = *script.CurrentCommand;
    const std::string text = command.Text();
    const std::string source = TrimRight(command.SourceText());
    o->set(script, OptionArgs{text, Unquoted(command.TypedFrom(3)), !source.empty() && source.back() == ';'});
    return true;
}

bool ShowOption(TVxOracleScript& script, const std::string& word)
{
    for (const auto& [name, value] : EngineOptionLines(script))
        if (word == name) {
            script.WriteLine(name + " " + value, clNavy);
            return true;
        }
    const Option* o = FindOption(word);
    if (!o || !o->show)
        return false;
    script.WriteLine(std::string(o->full) + " " + o->show(script), clNavy);
    return true;
}

void ShowAllOptions(TVxOracleScript& script)
{
    std::vector<std::pair<std::string, std::string>> lines = EngineOptionLines(script);
    for (const Option& o : kOptions)
        if (o.show) lines.emplace_back(std::string(o.full), o.show(script));
    std::sort(lines.begin(), lines.end());
    for (const auto& [name, value] : lines)
        script.WriteLine(name + " " + value, clNavy);
}

}  // namespace tvx
