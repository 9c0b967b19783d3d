// EXIT and QUIT, WHENEVER and ACCEPT: the console commands install scripts use to steer a run
// and ask for values.
#include <cstdlib>
#include <vector>

#include "commands/command_tokens.h"
#include "commands/console_commands.h"
#include "engine/script_host.h"
#include "engine/substitution.h"
#include "text/vx_str_utils.h"

namespace tvx {
namespace {


TWheneverRule::Ending EndingOf(const Token& t)
{
    if (Is(t, {"COMMIT"})) return TWheneverRule::Commit;
    if (Is(t, {"ROLLBACK"})) return TWheneverRule::Rollback;
    return TWheneverRule::None;
}

// [status] [COMMIT | ROLLBACK] from token `from` on, as EXIT and WHENEVER ... EXIT take them.
TWheneverRule ExitClause(const std::vector<Token>& tokens, size_t from)
{
    TWheneverRule rule;
    rule.Exit = true;
    size_t i = from;
    if (i < tokens.size() && EndingOf(tokens[i]) == TWheneverRule::None)
        rule.Status = tokens[i++].text;
    if (i < tokens.size()) {
        rule.Transaction = EndingOf(tokens[i]);
        if (rule.Transaction == TWheneverRule::None)
            throw ScriptError("Неверное слово \"" + tokens[i].text + "\": ожидается COMMIT или ROLLBACK");
        ++i;
    }
    if (i < tokens.size())
        throw ScriptError("Лишние слова после \"" + tokens[i - 1].text + "\"");
    return rule;
}

bool IsNumber(const std::string& text)
{
    const std::string t = Trim(text);
    char* end = nullptr;
    std::strtod(t.c_str(), &end);
    return !t.empty() && end && *end == '\0';
}

struct AcceptRequest {
    ValueRequest request;
    bool number = false;
};

AcceptRequest ParseAccept(const std::vector<Token>& tokens)
{
    AcceptRequest a;
    if (tokens.size() < 2)
        throw ScriptError("ACCEPT: не указано имя переменной");
    a.request.name = tokens[1].text;
    bool promptGiven = false;
    for (size_t i = 2; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        const bool hasValue = i + 1 < tokens.size();
        if (Is(t, {"NUM", "NUMBER", "BINARY_FLOAT", "BINARY_DOUBLE"})) {
            a.number = true;
        } else if (Is(t, {"CHAR", "DATE"})) {
            a.number = false;
        } else if (Is(t, {"FOR", "FORMAT"}) && hasValue) {
            ++i;  // a display format: answers are taken as given
        } else if (Is(t, {"DEF", "DEFAULT"}) && hasValue) {
            a.request.defaultValue = tokens[++i].text;
            a.request.hasDefault = true;
        } else if (Is(t, {"PROMPT"}) && hasValue) {
            a.request.prompt = tokens[++i].text;
            promptGiven = true;
        } else if (Is(t, {"NOPR", "NOPROMPT"})) {
            promptGiven = true;
        } else if (Is(t, {"HIDE"})) {
            a.request.hide = true;
        } else {
            throw ScriptError("ACCEPT: неизвестное слово \"" + t.text + "\"");
        }
    }
    if (!promptGiven)
        a.request.prompt = "Введите значение для " + a.request.name + ": ";
    return a;
}

}  // namespace

void ExecuteExit(TVxOracleScript& script)
{
    const std::vector<Token> tokens = Tokens(script.CurrentCommand->TypedText());
    const TWheneverRule rule = ExitClause(tokens, 1);
    script.ExitRun(rule.Status, rule.Transaction == TWheneverRule::None ? TWheneverRule::Commit : rule.Transaction);
}

void ExecuteWhenever(TVxOracleScript& script)
{
    const std::vector<Token> tokens = Tokens(script.CurrentCommand->TypedText());
    const bool sql = tokens.size() > 1 && Is(tokens[1], {"SQLERROR"});
    const bool os = tokens.size() > 1 && Is(tokens[1], {"OSERROR"});
    if (!sql && !os)
        throw ScriptError("WHENEVER: ожидается SQLERROR или OSERROR");
    TWheneverRule rule;
    if (tokens.size() > 2 && Is(tokens[2], {"EXIT"})) {
        rule = ExitClause(tokens, 3);
    } else if (tokens.size() > 2 && Is(tokens[2], {"CONTINUE"})) {
        if (tokens.size() > 3 && !Is(tokens[3], {"NONE"})) {
            rule.Transaction = EndingOf(tokens[3]);
            if (rule.Transaction == TWheneverRule::None)
                throw ScriptError("WHENEVER ... CONTINUE: ожидается NONE, COMMIT или ROLLBACK");
        }
        if (tokens.size() > 4)
            throw ScriptError("Лишние слова после \"" + tokens[3].text + "\"");
    } else {
        throw ScriptError("WHENEVER: ожидается EXIT или CONTINUE");
    }
    (sql ? script.WheneverSqlError : script.WheneverOsError) = rule;
}

void ExecuteAccept(TVxOracleScript& script)
{
    AcceptRequest a = ParseAccept(Tokens(script.CurrentCommand->TypedText()));
    ValueRequest& request = a.request;
    // As in any console, references in the prompt and the default are replaced first.
    request.prompt = ReplaceConsoleReferences(script, request.prompt);
    request.defaultValue = ReplaceConsoleReferences(script, request.defaultValue);

    std::string value;
    if (script.Events().OnValueRequested(request) != HostAnswer::Done) {
        if (!request.hasDefault)
            throw ScriptError("ACCEPT " + request.name +
                              ": значение не у кого спросить (нет терминала или входного потока), а значения по "
                              "умолчанию нет");
        value = request.defaultValue;
    } else {
        value = request.value.empty() && request.hasDefault ? request.defaultValue : request.value;
    }
    if (a.number && !IsNumber(value))
        throw ScriptError("ACCEPT " + request.name + ": \"" + value + "\" не является числом");
    script.SetDefine(request.name, value);
}

}  // namespace tvx
