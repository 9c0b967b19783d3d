#include "commands/console_commands.h"
#include "engine/command_handlers.h"

namespace tvx {

void RegisterConsoleCommands()
{
    static const bool registered = [] {
        RegisterCommandHandler(ckSet, ExecuteSet);
        RegisterCommandHandler(ckShow, ExecuteShow);
        RegisterCommandHandler(ckDescribe, ExecuteDescribe);
        RegisterCommandHandler(ckConnect, ExecuteConnect);
        RegisterCommandHandler(ckExecute, ExecuteExecute);
        RegisterCommandHandler(ckDisconnect, ExecuteDisconnect);
        RegisterCommandHandler(ckPassword, ExecutePassword);
        RegisterCommandHandler(ckSpool, ExecuteSpool);
        RegisterCommandHandler(ckDefine, ExecuteDefine);
        RegisterCommandHandler(ckUndefine, ExecuteUndefine);
        RegisterCommandHandler(ckPrompt, ExecutePrompt);
        RegisterCommandHandler(ckExtract, ExecuteExtract);
        RegisterCommandHandler(ckLob, ExecuteLob);
        RegisterCommandHandler(ckVariable, ExecuteVariable);
        RegisterCommandHandler(ckPrint, ExecutePrint);
        RegisterCommandHandler(ckExit, ExecuteExit);
        RegisterCommandHandler(ckWhenever, ExecuteWhenever);
        RegisterCommandHandler(ckAccept, ExecuteAccept);
        RegisterCommandHandler(ckColumn, ExecuteColumn);
        RegisterCommandHandler(ckClear, ExecuteClear);
        RegisterCommandHandler(ckBreak, ExecuteBreak);
        return true;
    }();
    (void)registered;
}

}  // namespace tvx
