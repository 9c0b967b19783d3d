// The console side of tarvex-cli: rendering fragments, asking for passwords.
#pragma once

#include <optional>
#include <string>

#include "text/output_document.h"

namespace tvx::cli {

// A fragment as plain text (CR LF and CR become LF; a paragraph end adds LF), with ANSI colour
// and bold codes when `ansi` is set.
std::string RenderFragment(const OutputFragment& fragment, bool ansi);

// Asks on the terminal without echo. Nothing when standard input is not a terminal or it ends.
std::optional<std::string> ReadSecret(const std::string& prompt);

bool StdinIsTerminal();
bool StdoutIsTerminal();

}  // namespace tvx::cli
