#include "engine/command_handlers.h"

#include <unordered_map>

namespace tvx {
namespace {

std::unordered_map<int, CommandHandler>& table()
{
    static std::unordered_map<int, CommandHandler> handlers;
    return handlers;
}

}  // namespace

void RegisterCommandHandler(int kind, CommandHandler handler)
{
    table()[kind] = std::move(handler);
}

const CommandHandler* FindCommandHandler(int kind)
{
    auto it = table().find(kind);
    return it == table().end() ? nullptr : &it->second;
}

}  // namespace tvx
