#include "commands/console_commands.h"

#include "engine/script_host.h"
#include "text/vx_str_utils.h"

namespace tvx {
namespace {

// The rest of the PROMPT line as typed: blanks, letter case and dashes kept. A line that does
// not begin with the command word (a comment before it) or that goes on to the next one is
// taken from the typed text instead.
std::string PromptText(const TVxOracleCommand& command)
{
    const std::string source = command.SourceText();
    const std::string first = ExtractWord(1, command.Text(), " ");
    size_t begin = 0;
    ScanState state;
    while (begin < source.size()) {
        size_t end = source.find("\r\n", begin);
        if (end == std::string::npos) end = source.size();
        const std::string line = Trim(std::string_view(source).substr(begin, end - begin));
        begin = end + 2;
        const bool blank = NormalizeLine(line, state).empty();
        state.endConsoleLine();
        if (blank)
            continue;  // blank or comment lines before the command
        size_t wordEnd = line.find_first_of(" \t");
        if (wordEnd == std::string::npos) wordEnd = line.size();
        const bool lastLine = begin >= source.size();
        if (!EqualsIgnoreCase(line.substr(0, wordEnd), first) || !lastLine)
            break;
        return Trim(std::string_view(line).substr(wordEnd));
    }
    return command.TypedFrom(2);
}

}  // namespace

void ExecuteSpool(TVxOracleScript& script)
{
    const std::string text = script.CurrentCommand->Text();
    std::string word2 = ExtractWord(2, text, " ");
    if (word2 == "OFF") {
        script.Spool = false;
    } else if (word2 == "OUT") {
        if (!script.Spool) {
            script.WriteLine("Нет текущего спулинга", clNavy);
        } else if (script.Events().OnPrintRequested(script.SpoolFile) == HostAnswer::Cancelled) {
            throw ScriptError("Ошибка печати текста.");
        }
    } else if (!word2.empty()) {
        const std::string name = script.CurrentCommand->TypedWord(2);
        script.Spool = true;
        size_t slash = name.find_last_of("/\\");
        size_t dot = name.rfind('.');
        bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        script.SpoolFile = hasExtension ? name : name + ".lst";
    } else if (script.Spool) {
        script.WriteLine("Текущий спулинг в " + script.SpoolFile, clNavy);
    } else {
        script.WriteLine("Нет текущего спулинга", clNavy);
    }
}

void ExecutePrompt(TVxOracleScript& script)
{
    script.WriteLine(PromptText(*script.CurrentCommand), clDefault);
}

}  // namespace tvx
