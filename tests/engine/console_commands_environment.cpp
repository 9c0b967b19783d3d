// Every engine test runs with the console commands registered, as the programs run.
#include <gtest/gtest.h>

#include "commands/console_commands.h"

namespace {

class ConsoleCommandsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { tvx::RegisterConsoleCommands(); }
};

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ConsoleCommandsEnvironment);

}  // namespace
