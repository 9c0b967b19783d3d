#include "cli/cli_host.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <cstdlib>

#include "cli/terminal.h"
#include "engine/dataset_thread.h"
#include "engine/session_banner.h"
#include "text/vx_str_utils.h"

namespace tvx::cli {
namespace {

volatile std::sig_atomic_t interruptRequested = 0;

void onInterrupt(int) { interruptRequested = 1; }

std::string defaultDatabase()
{
    const char* env = std::getenv("TARVEX_DEFAULT_DATABASE");
    return env && *env ? env : "SANDBOX";
}

}  // namespace

void InstallInterruptHandler()
{
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
}

CliHost::CliHost(const Options& options, std::FILE* out, bool ansi) : out_(out)
{
    script_.SetSession(&session_);
    script_.HistorySave = false;
    script_.MaxRowCount = options.maxRows;
    script_.CharWidth = options.charWidth;
    if (out) {
        script_.KeepOutput = false;
        script_.OnOutput = [out, ansi](const OutputFragment& f) {
            // Rows are most of a long output: plain text without line breaks goes straight out.
            if (!ansi && f.text.find('\r') == std::string_view::npos) {
                if (!f.text.empty()) std::fwrite(f.text.data(), 1, f.text.size(), out);
                if (f.newParagraph) std::fputc('\n', out);
                return;
            }
            std::string s = RenderFragment(f, ansi);
            std::fwrite(s.data(), 1, s.size(), out);
        };
    }
    script_.WaitForWorker = [this](TDataSetThread& worker) { WaitForWorker(worker); };
    script_.AfterCommand = [this](TVxOracleScript& s, bool&) {
        if (interruptRequested) {
            interruptRequested = 0;
            s.Stopped = true;
        }
    };
    script_.OnLogon = [this](oracle::Session& s) { OnLogon(s); };
    script_.OnChangePassword = [this](TVxOracleScript&, std::string& user, std::string& oldPassword,
                                      std::string& password, bool& handled) {
        OnChangePassword(user, oldPassword, password, handled);
    };
    script_.PrintTextFile = [](const std::string& path) {
        // Hand the file to the print spooler as an argument (no shell), when there is one.
        pid_t pid = fork();
        if (pid == 0) {
            execlp("lp", "lp", "--", path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw ScriptError("Ошибка печати текста.");
    };
    session_.AfterLogOn = [this](oracle::Session& s) { ApplyAfterLogon(script_, s); };
}

void CliHost::WaitForWorker(TDataSetThread& worker)
{
    // A quick call ends before anyone could notice; for a longer one, what was written so far
    // becomes visible while the server works.
    if (worker.WaitFor(std::chrono::milliseconds(2)))
        return;
    if (out_)
        std::fflush(out_);
    while (!worker.WaitFor(std::chrono::milliseconds(50))) {
        if (interruptRequested) {
            interruptRequested = 0;
            session_.breakExecution();
            script_.Stopped = true;
        }
    }
}

void CliHost::ReportLogonError(const oracle::OracleError& error)
{
    script_.WriteLine("Ошибка:\r\n" + TrimRight(error.message()), clRed);
    script_.WriteSpacer(clNavy);
}

bool CliHost::LogOnReportingErrors()
{
    try {
        session_.logOn();
        if (session_.logonWarning())
            script_.WriteLine("Внимание: " + TrimRight(session_.logonWarning()->message()), clRed);
        return true;
    } catch (const oracle::OracleError& e) {
        ReportLogonError(e);
        if (e.code() != oracle::kOraPasswordExpired)
            return false;
    }
    // The password has expired: a new one can be set on the terminal.
    auto first = ReadSecret("Срок действия пароля истёк. Новый пароль: ");
    auto second = first ? ReadSecret("Повторите пароль: ") : std::nullopt;
    if (!first || !second || first->empty() || !EqualsIgnoreCase(*first, *second)) {
        script_.WriteLine("Пароль не изменён", clRed);
        script_.WriteSpacer(clNavy);
        return false;
    }
    try {
        session_.logOnChangingPassword(*first);
        script_.WriteLine("Пароль изменён", clRed);
        script_.WriteSpacer(clNavy);
        return true;
    } catch (const oracle::OracleError& e) {
        ReportLogonError(e);
        return false;
    }
}

bool CliHost::LogOn(const std::string& logonString)
{
    session_.LogonUsername = logonString;
    session_.LogonPassword.clear();
    session_.LogonDatabase.clear();
    session_.ConnectAs = oracle::ConnectMode::Normal;
    if (logonString.find('@') == std::string::npos && logonString.find('/') != std::string::npos)
        session_.LogonDatabase = defaultDatabase();
    if (LogOnReportingErrors())
        return true;
    ++errors_;
    return false;
}

void CliHost::OnLogon(oracle::Session& session)
{
    script_.WriteOutput(script_.Invitation() + " ", clMaroon, false, 10, fsBold);
    script_.WriteLine(UpperAscii("CONNECT " + session.LogonUsername + "/*****@" + session.LogonDatabase + ";"), clBlack);
    if (session.LogonDatabase.empty())
        session.LogonDatabase = defaultDatabase();
    if (session.LogonUsername.empty() || session.LogonPassword.empty()) {
        if (!StdinIsTerminal()) {
            script_.WriteLine("Ошибка:\r\nCONNECT без " +
                                  std::string(session.LogonUsername.empty() ? "имени пользователя" : "пароля") +
                                  " требует терминала; укажите CONNECT пользователь/пароль@база",
                              clRed);
            script_.WriteLine("Ошибка соединения", clRed);
            ++errors_;
            return;
        }
        if (session.LogonUsername.empty()) {
            std::fputs("Имя пользователя: ", stderr);
            std::string user;
            std::getline(std::cin, user);
            session.LogonUsername = Trim(user);
        }
        if (auto password = ReadSecret("Пароль: "))
            session.LogonPassword = *password;
    }
    if (LogOnReportingErrors()) {
        script_.WriteLine("Подключение", clNavy);
    } else {
        script_.WriteLine("Ошибка соединения", clRed);
        ++errors_;
    }
}

void CliHost::OnChangePassword(std::string& user, std::string& oldPassword, std::string& password, bool& handled)
{
    if (!StdinIsTerminal())
        throw ScriptError("PASSWORD спрашивает новый пароль на терминале, а стандартный ввод не является терминалом");
    bool ownUser = user.empty() || EqualsIgnoreCase(user, session_.LogonUsername);
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto first = ReadSecret("Новый пароль" + (user.empty() ? std::string() : " для " + user) + ": ");
        if (!first || first->empty()) {
            handled = true;  // cancelled
            return;
        }
        auto second = ReadSecret("Повторите пароль: ");
        if (!second) {
            handled = true;
            return;
        }
        if (EqualsIgnoreCase(*first, *second)) {
            password = *first;
            oldPassword = ownUser ? std::string() : *first;
            return;
        }
        std::fputs("Введённые пароли не совпадают\n", stderr);
    }
    handled = true;
}

void CliHost::RunScript(const ScriptLines& lines, const std::string& directory)
{
    script_.Lines = lines;
    script_.ScriptDirectory = directory;
    script_.Run();
    errors_ += script_.ErrorCount;
}

}  // namespace tvx::cli
