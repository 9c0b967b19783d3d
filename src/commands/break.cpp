// BREAK [ON column | ROW | REPORT [SKIP n | SKIP PAGE] [NODUPLICATES | DUPLICATES]] ...: the
// groups of the listings that follow; BREAK alone lists them.
#include "commands/console_commands.h"
#include "text/vx_str_utils.h"

namespace tvx {

void ExecuteBreak(TVxOracleScript& script)
{
    const std::string text = script.CurrentCommand->Text();
    const size_t blank = text.find(' ');
    if (blank == std::string::npos) {
        const std::vector<std::string> lines = DescribeBreaks(script.Breaks);
        if (lines.empty()) script.WriteLine("Разрывы не заданы", clNavy);
        for (const std::string& line : lines) script.WriteLine(line, clNavy);
        return;
    }
    script.Breaks = ParseBreak(text.substr(blank + 1));
}

}  // namespace tvx
