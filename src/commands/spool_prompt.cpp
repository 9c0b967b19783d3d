#include "commands/console_commands.h"

#include "commands/command_files.h"
#include "engine/script_host.h"
#include "text/vx_str_utils.h"

namespace tvx {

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
        script.Spool = true;
        size_t slash = word2.find_last_of("/\\");
        size_t dot = word2.rfind('.');
        bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        // The name arrives upper-cased; folders and an existing file are found ignoring case.
        script.SpoolFile = ResolveFileToWrite(hasExtension ? word2 : word2 + ".lst");
    } else if (script.Spool) {
        script.WriteLine("Текущий спулинг в " + script.SpoolFile, clNavy);
    } else {
        script.WriteLine("Нет текущего спулинга", clNavy);
    }
}

void ExecutePrompt(TVxOracleScript& script)
{
    script.WriteLine(ExtractWord(2, script.CurrentCommand->Text(), " "), clDefault);
}

}  // namespace tvx
