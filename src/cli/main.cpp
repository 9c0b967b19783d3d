// tarvex-cli: runs scripts headless and writes the output document.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

#include "cli/builtin_drivers.h"
#include "cli/cli_host.h"
#include "cli/cli_options.h"
#include "cli/terminal.h"
#include "commands/console_commands.h"
#include "oracle/connect_string.h"
#include "text/text_encoding.h"

namespace {

struct LoadedScript {
    tvx::ScriptLines lines;
    std::string directory;
    bool fromFile = true;  // not standard input
};

LoadedScript loadScript(const std::string& path)
{
    LoadedScript s;
    if (path == "-") {
        std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
        if (!tvx::IsValidUtf8(text)) text = tvx::Cp1251ToUtf8(text);
        s.lines.setText(text);
        s.fromFile = false;
        return s;
    }
    tvx::TextFileText file = tvx::ReadTextFileText(path);
    if (file.binary)
        throw std::runtime_error(path + " is not a text file");
    s.lines.setText(file.text);
    s.directory = std::filesystem::path(path).parent_path().string();
    return s;
}

// The password of a LOGON that has none: from standard input when asked, else from
// TARVEX_PASSWORD, else from a prompt on the terminal.
std::string LogonPassword(const std::string& logon, bool fromStdin)
{
    if (!tvx::oracle::splitConnectString(logon).password.empty())
        return {};
    std::string password;
    if (fromStdin) {
        std::getline(std::cin, password);
        if (!password.empty() && password.back() == '\r') password.pop_back();
    } else if (const char* env = std::getenv("TARVEX_PASSWORD"); env && *env) {
        password = env;
    } else if (auto typed = tvx::cli::ReadSecret("Пароль: ")) {
        password = *typed;
    }
    return password;
}

// Blots the password of the LOGON argument out of the process's command line, where any user
// of the machine could read it for as long as the run lasts.
void HidePassword(int argc, char** argv, const std::string& logon)
{
    const tvx::oracle::ConnectString parts = tvx::oracle::splitConnectString(logon);
    if (parts.passwordBegin == std::string::npos)
        return;
    for (int i = 1; i < argc; ++i) {
        if (logon != argv[i])
            continue;
        for (size_t k = parts.passwordBegin; k < parts.passwordEnd && argv[i][k]; ++k)
            argv[i][k] = '*';
    }
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "tarvex-cli: %s\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace tvx::cli;
    Options options;
    try {
        options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        return fail(e.what());
    }
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }

    std::string password;
    if (options.logon) {
        password = LogonPassword(*options.logon, options.passwordFromStdin);
        HidePassword(argc, argv, *options.logon);
    }

    // Read every script first: an unreadable file is a usage error, before anything runs.
    std::vector<LoadedScript> scripts;
    try {
        if (options.scripts.empty())
            scripts.push_back(loadScript("-"));
        for (const auto& path : options.scripts)
            scripts.push_back(loadScript(path));
    } catch (const std::exception& e) {
        return fail(e.what());
    }

    std::FILE* out = stdout;
    if (!options.outputFile.empty()) {
        out = std::fopen(options.outputFile.c_str(), "wb");
        if (!out)
            return fail("cannot write " + options.outputFile + ": " + std::strerror(errno));
    }
    const bool streaming = options.format == Format::Text;
    const bool ansi = streaming && out == stdout && StdoutIsTerminal();

    RegisterBuiltInDrivers();
    tvx::RegisterConsoleCommands();
    InstallInterruptHandler();
    CliHost host(options, streaming ? out : nullptr, ansi);
    host.SetAnswersOnStdin(!options.scripts.empty() && !options.passwordFromStdin);
    if (options.logon)
        host.LogOn(*options.logon, password);
    for (auto& s : scripts) {
        host.RunScript(s.lines, s.directory, s.fromFile);
        if (host.Stopped())
            break;
    }

    if (!streaming) {
        const tvx::OutputDocument& doc = host.Document();
        if (options.format == Format::Rtf) {
            auto rtf = doc.rtfStream();
            char block[65536];
            while (rtf->read(block, sizeof block) || rtf->gcount() > 0)
                std::fwrite(block, 1, static_cast<size_t>(rtf->gcount()), out);
        } else {
            std::string html = doc.asHtml();
            std::fwrite(html.data(), 1, html.size(), out);
        }
    }
    const std::string target = options.outputFile.empty() ? std::string("standard output") : options.outputFile;
    bool written = !host.WriteFailed() && std::fflush(out) == 0 && !std::ferror(out);
    if (out != stdout)
        written = std::fclose(out) == 0 && written;
    if (!written)
        return fail("cannot write " + target);
    if (host.Interrupted())
        return kInterruptedStatus;
    if (host.ExitStatus())
        return *host.ExitStatus() & 0xFF;
    return host.ErrorCount() == 0 ? 0 : 1;
}
