// Runs tarvex-cli as a child process and captures what it prints.
#pragma once

#include <string>
#include <vector>

namespace tvx::testing {

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program with `args`, feeding `input` on standard input, in `directory` (when not
// empty), with the extra environment variables given as NAME=value.
// With interruptWhen, the child gets SIGINT as soon as its standard output contains that text.
CliResult RunCli(const std::vector<std::string>& args, const std::string& input = {},
                 const std::string& directory = {}, const std::vector<std::string>& env = {},
                 const std::string& interruptWhen = {});

}  // namespace tvx::testing
