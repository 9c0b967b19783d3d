#include "cli/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace tvx::cli {

std::string RenderFragment(const OutputFragment& f, bool ansi)
{
    std::string out;
    if (ansi) {
        if (f.styles & fsBold) out += "\x1b[1m";
        switch (f.color) {
        case clRed: out += "\x1b[91m"; break;
        case clNavy: out += "\x1b[34m"; break;
        case clMaroon: out += "\x1b[31m"; break;
        default: break;
        }
    }
    for (size_t i = 0; i < f.text.size(); ++i) {
        char c = f.text[i];
        if (c == '\r') {
            out += '\n';
            if (i + 1 < f.text.size() && f.text[i + 1] == '\n') ++i;
        } else {
            out += c;
        }
    }
    if (ansi && (f.styles || f.color == clRed || f.color == clNavy || f.color == clMaroon))
        out += "\x1b[0m";
    if (f.newParagraph)
        out += '\n';
    return out;
}

bool StdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

std::optional<std::string> ReadSecret(const std::string& prompt)
{
    if (!StdinIsTerminal())
        return std::nullopt;
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    termios old{};
    bool restore = tcgetattr(STDIN_FILENO, &old) == 0;
    if (restore) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    bool ok = static_cast<bool>(std::getline(std::cin, line));
    if (restore)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    std::fputs("\n", stderr);
    if (!ok)
        return std::nullopt;
    return line;
}

}  // namespace tvx::cli
