#include "engine/parse_script.h"

#include <algorithm>

#include "engine/oracle_script.h"

namespace tvx {

std::vector<ParsedCommand> ParseScript(std::string_view text)
{
    // A scratch engine of its own: no session, no events, nothing shared with a run.
    TVxOracleScript script;
    script.Lines.setText(text);
    script.Parse();
    std::vector<ParsedCommand> commands;
    commands.reserve(static_cast<size_t>(script.Commands.Count()));
    for (int i = 0; i < script.Commands.Count(); ++i) {
        const TVxOracleCommand& command = script.Commands[i];
        const std::string source = command.SourceText();
        const auto lines = std::count(source.begin(), source.end(), '\n');
        commands.push_back({command.Kind, command.Line, static_cast<int>(lines), command.Caption(),
                            command.ObjectName});
    }
    return commands;
}

}  // namespace tvx
