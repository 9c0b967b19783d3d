#include "cli/cli_options.h"

#include <charconv>
#include <filesystem>
#include <stdexcept>

#include "text/vx_str_utils.h"

namespace tvx::cli {
namespace {

int parseCount(const std::string& option, const std::string& value, int minimum)
{
    int n = 0;
    auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || ptr != value.data() + value.size() || n < minimum)
        throw std::invalid_argument(option + " expects a whole number of at least " + std::to_string(minimum) +
                                    ", not '" + value + "'");
    return n;
}

// A first argument that is no existing file is a logon string when it has an "@", or a "/"
// that does not follow an existing folder (so "scott/tiger" is a logon, "dir/missing.sql" a
// script that cannot be read).
bool looksLikeLogon(const std::string& arg)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (arg.empty() || arg[0] == '@' || fs::exists(arg, ec))
        return false;
    if (arg.find('@') != std::string::npos)
        return true;
    size_t slash = arg.rfind('/');
    if (slash == std::string::npos)
        return false;
    return !fs::is_directory(slash == 0 ? std::string("/") : arg.substr(0, slash), ec);
}

bool isPrivilegeWord(const std::string& word)
{
    for (const char* role : {"SYSDBA", "SYSOPER"})
        if (EqualsIgnoreCase(word, role)) return true;
    return false;
}

}  // namespace

std::string UsageText()
{
    return "Usage: tarvex-cli [OPTIONS] [LOGON] [SCRIPT ...]\n"
           "Runs SQL*Plus-style scripts (SQL, PL/SQL and console commands) and prints their output.\n"
           "\n"
           "  LOGON                 user/password@database [AS SYSDBA|SYSOPER]; the database SANDBOX\n"
           "                        or SANDBOX:<name> is the embedded sandbox database\n"
           "  SCRIPT                a script file (a leading @ is allowed); none: standard input\n"
           "  -l, --logon STRING    the logon string, given explicitly\n"
           "  -f, --format FORMAT   text (default), rtf or html\n"
           "  -o, --output FILE     write the output document to FILE instead of standard output\n"
           "      --max-rows N      rows printed at most per query (default 50000)\n"
           "      --char-width N    widest printed column in characters (default 1000)\n"
           "      --password-stdin  read the password from the first line of standard input\n"
           "  -h, --help            show this text\n"
           "\n"
           "A LOGON without a password takes it from --password-stdin, else from the environment\n"
           "variable TARVEX_PASSWORD, else from a prompt on the terminal; a password given in LOGON\n"
           "is blotted out of the command line once read.\n"
           "ACCEPT asks on the terminal, or reads a line of standard input when the scripts come\n"
           "from files; with neither it takes the DEFAULT value.\n"
           "\n"
           "Exit status: 0 when no command failed, 1 when some did (console commands included),\n"
           "2 for bad arguments, unreadable files or output that cannot be written, 130 when\n"
           "Ctrl+C stopped the run; EXIT or WHENEVER ... EXIT with a status ends with that status.\n";
}

Options ParseOptions(const std::vector<std::string>& args)
{
    Options o;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const std::string& name) -> std::string {
            if (i + 1 >= args.size())
                throw std::invalid_argument(name + " needs a value");
            return args[++i];
        };
        if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "-l" || a == "--logon") {
            o.logon = value(a);
        } else if (a == "-f" || a == "--format") {
            std::string f = value(a);
            if (f == "text") o.format = Format::Text;
            else if (f == "rtf") o.format = Format::Rtf;
            else if (f == "html") o.format = Format::Html;
            else throw std::invalid_argument("unknown format '" + f + "' (text, rtf or html)");
        } else if (a == "-o" || a == "--output") {
            o.outputFile = value(a);
        } else if (a == "--password-stdin") {
            o.passwordFromStdin = true;
        } else if (a == "--max-rows") {
            o.maxRows = parseCount(a, value(a), -1);
        } else if (a == "--char-width") {
            o.charWidth = parseCount(a, value(a), 1);
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            throw std::invalid_argument("unknown option '" + a + "' (see --help)");
        } else {
            positional.push_back(a);
        }
    }
    size_t first = 0;
    if (!o.logon && !positional.empty() && looksLikeLogon(positional[0])) {
        o.logon = positional[first++];
        // "user/pw@db as sysdba" given as three words, the way SQL*Plus is called.
        if (first + 1 < positional.size() && EqualsIgnoreCase(positional[first], "AS") &&
            isPrivilegeWord(positional[first + 1])) {
            *o.logon += " AS " + positional[first + 1];
            first += 2;
        }
    }
    for (size_t i = first; i < positional.size(); ++i) {
        std::string s = positional[i];
        if (s.size() > 1 && s[0] == '@') s.erase(0, 1);
        o.scripts.push_back(s);
    }
    return o;
}

}  // namespace tvx::cli
