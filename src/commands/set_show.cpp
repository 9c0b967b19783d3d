// SET and SHOW: the engine's output and tracing options, and the server listings of SHOW.
// The command text arrives normalized (upper-cased, single blanks), so every keyword comparison
// is an exact one against fixed spellings.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "commands/console_commands.h"
#include "commands/sqlplus_options.h"
#include "oracle/query.h"
#include "util/str_to_int.h"
#include "text/vx_str_utils.h"

namespace tvx {
namespace {

constexpr int kListingWidthCap = 4000;

[[noreturn]] void UnknownOption(const std::string& word, const char* command)
{
    throw ScriptError("Неизвестная опция \"" + word + "\" команды " + command);
}

const char* OnOff(bool on) { return on ? "ON" : "OFF"; }

// --- SET ------------------------------------------------------------------------------------

enum class SetOption { ServerOutput, AutoTrace, Heading, Echo, Time, History, Timing, FeedBack, Wrap, CharWidth };

struct SetWord {
    const char* word;
    SetOption option;
};

// Searched in this order; only these spellings are accepted.
constexpr SetWord kSetWords[] = {
    {"SERVEROUT", SetOption::ServerOutput}, {"SERVEROUTPUT", SetOption::ServerOutput},
    {"AUTOT", SetOption::AutoTrace},        {"AUTOTRACE", SetOption::AutoTrace},
    {"HEA", SetOption::Heading},            {"HEADING", SetOption::Heading},
    {"ECHO", SetOption::Echo},
    {"TI", SetOption::Time},                {"TIME", SetOption::Time},
    {"HISTORY", SetOption::History},
    {"TIMI", SetOption::Timing},            {"TIMING", SetOption::Timing},
    {"FEED", SetOption::FeedBack},          {"FEEDBACK", SetOption::FeedBack},
    {"WRA", SetOption::Wrap},               {"WRAP", SetOption::Wrap},
    {"CHARWIDTH", SetOption::CharWidth},
};

// The plain ON/OFF options: the property, the full spelling used in messages, and whether a
// confirmation line is written.
struct SwitchOption {
    SetOption option;
    bool TVxOracleScript::*property;
    const char* name;
    bool confirm;
};

constexpr SwitchOption kSwitches[] = {
    {SetOption::Heading, &TVxOracleScript::Heading, "HEADING", false},
    {SetOption::Echo, &TVxOracleScript::Echo, "ECHO", true},
    {SetOption::Time, &TVxOracleScript::TimePrompt, "TIME", true},
    {SetOption::History, &TVxOracleScript::HistorySave, "HISTORY", true},
    {SetOption::Timing, &TVxOracleScript::Timing, "TIMING", true},
    {SetOption::FeedBack, &TVxOracleScript::FeedBack, "FEEDBACK", true},
    {SetOption::Wrap, &TVxOracleScript::Wrap, "WRAP", true},
};

// "ON" or "OFF" into a Boolean, or the option's usage message.
void SetSwitch(bool& property, const std::string& value, const char* name)
{
    if (value == "ON")
        property = true;
    else if (value == "OFF")
        property = false;
    else
        throw ScriptError(std::string(name) + " должен быть установлен в ON или OFF");
}

// [SIZE n | UNLIMITED] [FORMAT WRAPPED | WORD_WRAPPED | TRUNCATED], in either order.
void SetServerOutputClauses(TVxOracleScript& script, const std::string& text)
{
    for (int k = 4; !ExtractWord(k, text, " ").empty(); k += 2) {
        const std::string key = ExtractWord(k, text, " ");
        const std::string value = ExtractWord(k + 1, text, " ");
        if (key == "SIZE") {
            if (value.empty())
                throw ScriptError("SET SERVEROUTPUT {ON | OFF } [SIZE n ]");
            if (IsAbbreviation(value, "UNLIMITED", 1)) {
                script.ServerOutputSize = 0;  // the server's own limit: none
                continue;
            }
            std::optional<int32_t> n = StrToInt32(value);
            if (!n)
                throw ScriptError("'" + value + "' is not a valid integer value");
            script.ServerOutputSize = *n;
        } else if (IsAbbreviation(key, "FORMAT", 3)) {
            if (IsAbbreviation(value, "WRAPPED", 3)) script.ServerOutputFormat = "WRAPPED";
            else if (IsAbbreviation(value, "WORD_WRAPPED", 3)) script.ServerOutputFormat = "WORD_WRAPPED";
            else if (IsAbbreviation(value, "TRUNCATED", 3)) script.ServerOutputFormat = "TRUNCATED";
            else throw ScriptError("SET SERVEROUTPUT {ON | OFF } [SIZE n | UNLIMITED] [FORMAT {WRAPPED | WORD_WRAPPED | TRUNCATED}]");
        } else {
            return;  // other words are ignored, as they always were
        }
    }
}

void SetServerOutput(TVxOracleScript& script, const std::string& text)
{
    SetSwitch(script.ServerOutput, ExtractWord(3, text, " "), "SERVEROUTPUT");
    SetServerOutputClauses(script, text);
    script.WriteLine(std::string("SERVEROUTPUT ") + OnOff(script.ServerOutput), clNavy);
}

void AddTraceFlags(TVxOracleScript& script, TAutoTraceSet flags)
{
    script.SetAutoTrace(script.AutoTrace() | flags);
}

// STAT or STATISTICS, optionally followed by ALL.
void AddStatistics(TVxOracleScript& script, const std::string& following)
{
    AddTraceFlags(script, atStatistics);
    if (following == "ALL")
        AddTraceFlags(script, atAllCommand);
}

bool IsStatWord(const std::string& w) { return w == "STAT" || w == "STATISTICS"; }

void SetAutoTraceOption(TVxOracleScript& script, const std::string& text)
{
    const std::string mode = ExtractWord(3, text, " ");
    if (mode != "OFF" && mode != "ON" && mode != "TRACE" && mode != "TRACEONLY")
        throw ScriptError("AUTOTRACE должен быть установлен в ON или OFF");
    if (mode == "OFF") {
        script.SetAutoTrace(0);
        return;
    }
    if (mode != "ON")
        script.SetAutoTrace(atSuppress);

    const std::string w4 = ExtractWord(4, text, " ");
    const std::string w5 = ExtractWord(5, text, " ");
    if (w4 == "EXP" || w4 == "EXPLAIN")
        AddTraceFlags(script, atExplain);
    else if (IsStatWord(w4))
        AddStatistics(script, w5);
    else if (w4.empty())
        AddTraceFlags(script, atStatistics | atExplain);
    else
        UnknownOption(w4, "SET");

    if (IsStatWord(w5))
        AddStatistics(script, ExtractWord(6, text, " "));
    else if (!w5.empty() && w5 != "ALL")
        UnknownOption(w5, "SET");
}

void SetCharWidth(TVxOracleScript& script, const std::string& text)
{
    const std::string word = ExtractWord(3, text, " ");
    std::optional<int32_t> n = StrToInt32(word);
    if (!n)
        throw ScriptError(word + " не является допустимым числом");
    if (*n <= 0)
        throw ScriptError("Значение CHARWIDTH должно быть больше 0");
    script.CharWidth = *n;
    script.WriteLine("CHARWIDTH " + std::to_string(*n), clNavy);
}

// --- SHOW -----------------------------------------------------------------------------------

constexpr const char* kParametersQuery =
    "  SELECT name \"Параметр\", DECODE(type, 1, 'boolean',\r\n"
    "         2, 'string', 3, 'integer', 4, 'file',\r\n"
    "        'unknown') \"Тип\", value \"Значение\"\r\n"
    "    FROM v$parameter\r\n"
    "   WHERE UPPER(name) LIKE :1\r\n"
    "ORDER BY 1";

constexpr const char* kSgaQuery =
    "SELECT 'Total System Global Area' \"Название\", SUM(value) \"Значение\", 'байт' \"Ед.изм\"\r\n"
    "  FROM v$sga\r\n"
    " UNION ALL\r\n"
    "SELECT name \"Название\", value \"Значение\",'байт'\"Ед.изм\"\r\n"
    "  FROM v$sga";

}  // namespace

void ExecuteSet(TVxOracleScript& script)
{
    const std::string text = script.CurrentCommand->Text();
    const std::string word = ExtractWord(2, text, " ");
    const SetWord* found = nullptr;
    for (const SetWord& w : kSetWords)
        if (word == w.word) {
            found = &w;
            break;
        }
    if (!found) {
        if (!SetSqlplusOption(script, word))
            UnknownOption(word, "SET");
        return;
    }
    // FEEDBACK n: row messages of queries from n rows on (0 is OFF).
    if (found->option == SetOption::FeedBack) {
        const std::optional<int32_t> rows = StrToInt32(ExtractWord(3, text, " "));
        if (rows && *rows >= 0) {
            script.FeedBack = *rows > 0;
            script.FeedbackRows = std::max(*rows, 1);
            script.WriteLine(*rows > 0 ? "FEEDBACK " + std::to_string(*rows) : std::string("FEEDBACK OFF"), clNavy);
            return;
        }
        if (ExtractWord(3, text, " ") == "ON")
            script.FeedbackRows = 1;
    }

    switch (found->option) {
    case SetOption::ServerOutput: SetServerOutput(script, text); return;
    case SetOption::AutoTrace: SetAutoTraceOption(script, text); return;
    case SetOption::CharWidth: SetCharWidth(script, text); return;
    default: break;
    }
    for (const SwitchOption& s : kSwitches) {
        if (s.option != found->option)
            continue;
        bool& property = script.*(s.property);
        SetSwitch(property, ExtractWord(3, text, " "), s.name);
        if (s.confirm)
            script.WriteLine(std::string(s.name) + " " + OnOff(property), clNavy);
        return;
    }
}

// --- SHOW ERRORS of one unit ------------------------------------------------------------------

constexpr const char* kUnitErrorsQuery =
    "SELECT line,position,text FROM all_errors WHERE owner\r\n"
    "       LIKE NVL(:1,'%') AND name = :2 AND type = :3 ORDER BY sequence";

constexpr const char* kShowErrorsUsage =
    "Использование: SHOW ERRORS [{FUNCTION | PROCEDURE | PACKAGE | PACKAGE BODY | TRIGGER | VIEW | TYPE"
    " | TYPE BODY | JAVA SOURCE | JAVA CLASS} [схема.]имя]";

struct UnitErrorsRequest {
    std::string type;
    std::string owner;
    std::string name;
};

// "SHOW ERRORS PACKAGE BODY APP.PKG" -> type "PACKAGE BODY", owner "APP", name "PKG".
UnitErrorsRequest ParseUnitErrorsRequest(const std::string& text)
{
    UnitErrorsRequest r;
    r.type = ExtractWord(3, text, " ");
    int nameWord = 4;
    const std::string next = ExtractWord(4, text, " ");
    if ((r.type == "PACKAGE" || r.type == "TYPE") && next == "BODY") {
        r.type += " BODY";
        nameWord = 5;
    } else if (r.type == "JAVA" && (next == "SOURCE" || next == "CLASS")) {
        r.type += " " + next;
        nameWord = 5;
    }
    static const char* const kTypes[] = {"FUNCTION", "PROCEDURE", "PACKAGE", "PACKAGE BODY", "TRIGGER", "VIEW",
                                         "TYPE", "TYPE BODY", "JAVA SOURCE", "JAVA CLASS"};
    bool known = false;
    for (const char* t : kTypes)
        known = known || r.type == t;
    const std::string qualified = ExtractWord(nameWord, text, " ");
    if (!known || qualified.empty() || !ExtractWord(nameWord + 1, text, " ").empty())
        throw ScriptError(kShowErrorsUsage);
    const size_t dot = qualified.find('.');
    r.owner = dot == std::string::npos ? std::string() : qualified.substr(0, dot);
    r.name = dot == std::string::npos ? qualified : qualified.substr(dot + 1);
    return r;
}

std::vector<std::pair<std::string, std::string>> EngineOptionLines(const TVxOracleScript& script)
{
    std::vector<std::pair<std::string, std::string>> lines;
    for (const SwitchOption& s : kSwitches)
        lines.emplace_back(s.name, OnOff(script.*(s.property)));
    for (auto& [name, value] : lines)
        if (name == "FEEDBACK" && script.FeedBack && script.FeedbackRows > 1)
            value = std::to_string(script.FeedbackRows);
    std::string serverOutput = OnOff(script.ServerOutput);
    if (script.ServerOutput)
        serverOutput += " SIZE " + (script.ServerOutputSize > 0 ? std::to_string(script.ServerOutputSize) : std::string("UNLIMITED")) +
                        " FORMAT " + script.ServerOutputFormat;
    lines.emplace_back("SERVEROUTPUT", serverOutput);
    const TAutoTraceSet t = script.AutoTrace();
    std::string trace = t == 0 ? "OFF" : (t & atSuppress) ? "TRACEONLY" : "ON";
    if (t & atExplain) trace += " EXPLAIN";
    if (t & atStatistics) trace += " STATISTICS";
    lines.emplace_back("AUTOTRACE", trace);
    lines.emplace_back("CHARWIDTH", std::to_string(script.CharWidth));
    return lines;
}

namespace {

// SHOW's words of SQL*Plus that list nothing kept here.
bool IsSqlplusShowWord(const std::string& w)
{
    static const char* const kWords[] = {"PNO", "LNO",
                                         "TTITLE", "BTITLE", "REPHEADER", "REPFOOTER", "SPPARAMETERS", "SPPARAMETER",
                                         "PDBS", "CON_NAME", "CON_ID", "EDITION", "RECYCLEBIN", "CONNECTION",
                                         "LOGINTIME", "HISTORY", "ERRORDETAILS", "INSTANCE"};
    for (const char* k : kWords)
        if (w == k) return true;
    return false;
}

// The server's release as SQL*Plus shows it: 11.2.0.1.0 is 1102000100.
std::string ReleaseNumber(const std::string& banner)
{
    const size_t at = banner.find("Release ");
    if (at == std::string::npos) return "0";
    std::string digits;
    size_t pos = at + 8;
    for (int part = 0; part < 5; ++part) {
        size_t end = pos;
        while (end < banner.size() && std::isdigit(static_cast<unsigned char>(banner[end]))) ++end;
        const std::string n = banner.substr(pos, end - pos);
        digits += part == 0 ? n : (n.size() < 2 ? std::string(2 - n.size(), '0') + n : n);
        if (end >= banner.size() || banner[end] != '.') {
            for (int rest = part + 1; rest < 5; ++rest) digits += "00";
            break;
        }
        pos = end + 1;
    }
    return digits.empty() ? "0" : digits;
}

// SHOW USER: the user the server says the session runs as ("/ AS SYSDBA" is SYS).
void ShowUser(TVxOracleScript& script)
{
    oracle::Query q(&script.ConnectedSession());
    q.setSQL("SELECT USER FROM DUAL");
    q.open();
    script.WriteLine("Пользователь \"" + std::string(q.eof() ? std::string_view() : q.fieldText(0)) + "\"", clNavy);
}

}  // namespace

void ExecuteShow(TVxOracleScript& script)
{
    const std::string text = script.CurrentCommand->Text();
    std::string word = ExtractWord(2, text, " ");
    for (const SetWord& w : kSetWords)
        if (word == w.word && word != "ERR")
            for (const SetWord& full : kSetWords)
                if (full.option == w.option) word = full.word;  // the last spelling is the full one
    if (word == "ALL") {
        ShowAllOptions(script);
    } else if (word == "ERRORS" || word == "ERR") {
        script.ColumnWidthCap = kListingWidthCap;
        if (ExtractWord(3, text, " ").empty()) {
            script.RunBoundQuery("SELECT * FROM all_errors", {});
            return;
        }
        const UnitErrorsRequest unit = ParseUnitErrorsRequest(text);
        const size_t listed = script.RunBoundQuery(kUnitErrorsQuery, {unit.owner.empty() ? oracle::Value::null() : oracle::Value::text(unit.owner),
                                                                      oracle::Value::text(unit.name), oracle::Value::text(unit.type)});
        if (listed == 0)
            script.WriteLine("Ошибок нет.", clNavy);
    } else if (word == "PARAMETERS") {
        script.ColumnWidthCap = kListingWidthCap;
        const std::string pattern = "%" + UpperAscii(ExtractWord(3, text, " ")) + "%";
        script.RunBoundQuery(kParametersQuery, {oracle::Value::text(pattern)});
    } else if (word == "SGA") {
        script.ColumnWidthCap = kListingWidthCap;
        script.RunBoundQuery(kSgaQuery, {});
    } else if (word == "USER") {
        ShowUser(script);
    } else if (word == "REL" || word == "RELEASE") {
        script.WriteLine("RELEASE " + ReleaseNumber(script.ConnectedSession().versionBanner()), clNavy);
    } else if (word == "SQLCODE") {
        script.WriteLine("SQLCODE " + std::to_string(script.LastOracleError), clNavy);
    } else if (word == "SPOO" || word == "SPOOL") {
        script.WriteLine(script.Spool ? "Текущий спулинг в " + script.SpoolFile : std::string("Нет текущего спулинга"), clNavy);
    } else if (ShowOption(script, word)) {
    } else if (IsSqlplusShowWord(word)) {
        script.WriteLine("Команда SHOW " + word + " не поддерживается и пропущена", clNavy);
    } else {
        UnknownOption(word, "SHOW");
    }
}

}  // namespace tvx
