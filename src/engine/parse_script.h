// A script cut into commands without running anything: what an editor shows on its Commands page
// and what its completion lists look at. The same cutting and recognition a run uses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tvx {

struct ParsedCommand {
    int kind = 0;            // CommandKind (engine/oracle_command.h)
    int line = -1;           // 0-based first line that carries the command's text
    int lineCount = 0;       // lines of its source, comments before it included
    std::string caption;     // its first words, as a run's status line shows them
    std::string objectName;  // the object it creates, alters, drops or names; may be empty
};

// Pure: the same text gives the same list, on any thread, whatever a run does meanwhile.
std::vector<ParsedCommand> ParseScript(std::string_view text);

}  // namespace tvx
