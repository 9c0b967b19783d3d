// The command line of tarvex-cli.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tvx::cli {

enum class Format { Text, Rtf, Html };

struct Options {
    std::optional<std::string> logon;   // user/password@database [AS mode]
    std::vector<std::string> scripts;   // empty: standard input
    Format format = Format::Text;
    std::string outputFile;             // empty: standard output
    int maxRows = 50000;                // rows printed at most per query
    int charWidth = 1000;               // widest printed column
    bool help = false;
    bool passwordFromStdin = false;     // the first line of standard input is the password
};

// The status of a run stopped with Ctrl+C.
constexpr int kInterruptedStatus = 130;

// Throws std::invalid_argument with a one-line message for bad arguments.
Options ParseOptions(const std::vector<std::string>& args);
std::string UsageText();

}  // namespace tvx::cli
