// CLEAR: forgets what COLUMN or BREAK set; the other things SQL*Plus clears (computes, the
// screen, the buffer, timers) are not kept here, so clearing them has nothing to do.
#include "commands/console_commands.h"
#include "text/vx_str_utils.h"

namespace tvx {

void ExecuteClear(TVxOracleScript& script)
{
    const std::string text = script.CurrentCommand->Text();
    const std::string what = ExtractWord(2, text, " ");
    auto is = [&](std::string_view full, size_t shortest) { return IsAbbreviation(what, full, shortest); };
    if (is("COLUMNS", 3)) {
        script.ColumnNewValues.clear();
        script.ColumnFormats.clear();
        script.WriteLine("Настройки столбцов сброшены", clNavy);
    } else if (is("BREAKS", 3)) {
        script.Breaks = {};
        script.WriteLine("Разрывы сброшены", clNavy);
    } else if (!( is("COMPUTES", 4) || is("SCREEN", 3) || is("SQL", 3) || is("BUFFER", 3) ||
                 is("TIMING", 5))) {
        throw ScriptError("Неизвестная опция \"" + what + "\" команды CLEAR");
    }
}

}  // namespace tvx
