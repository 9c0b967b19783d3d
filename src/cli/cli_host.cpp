#include "cli/cli_host.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <cstdlib>

#include "cli/terminal.h"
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

CliHost::CliHost(const Options& options, std::FILE* out, bool ansi)
    : out_(out), ansi_(ansi), host_(session_, *this)
{
    ScriptOptions o = host_.Options();
    o.MaxRowCount = options.maxRows;
    o.CharWidth = options.charWidth;
    host_.SetOptions(o);
    session_.AfterLogOn = [this](oracle::Session& s) { ApplyAfterLogon(Engine(), s); };
}

void CliHost::OnOutput(OutputPiece piece)
{
    if (!out_) {
        document_.write(piece.text, piece.color, piece.newParagraph, piece.size, piece.styles);
        return;
    }
    if (writeFailed_)
        return;
    bool ok = true;
    // Rows are most of a long output: plain text without line breaks goes straight out.
    if (!ansi_ && piece.text.find('\r') == std::string::npos) {
        if (!piece.text.empty()) ok = std::fwrite(piece.text.data(), 1, piece.text.size(), out_) == piece.text.size();
        if (piece.newParagraph) ok = std::fputc('\n', out_) != EOF && ok;
    } else {
        std::string s = RenderFragment(OutputFragment{piece.text, piece.color, piece.newParagraph, piece.size, piece.styles}, ansi_);
        ok = std::fwrite(s.data(), 1, s.size(), out_) == s.size();
    }
    if (!ok || std::ferror(out_)) {
        // Nobody would see what follows: the run stops here.
        writeFailed_ = true;
        Engine().Stopped = true;
    }
}

HostAnswer CliHost::OnValueRequested(ValueRequest& request)
{
    // The terminal first; otherwise standard input, unless the script itself comes from it.
    if (StdinIsTerminal()) {
        if (request.hide) {
            auto secret = ReadSecret(request.prompt);
            if (!secret)
                return HostAnswer::Cancelled;
            request.value = *secret;
            return HostAnswer::Done;
        }
        std::fputs(request.prompt.c_str(), stderr);
        std::fflush(stderr);
    } else if (!answersOnStdin_) {
        return HostAnswer::Cancelled;
    }
    std::string line;
    if (!std::getline(std::cin, line))
        return HostAnswer::Cancelled;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    request.value = line;
    return HostAnswer::Done;
}

HostAnswer CliHost::OnPrintRequested(const std::string& path)
{
    // Hand the file to the print spooler as an argument (no shell), when there is one.
    pid_t pid = fork();
    if (pid == 0) {
        execlp("lp", "lp", "--", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return HostAnswer::Cancelled;
    return HostAnswer::Done;
}

void CliHost::OnRunFinished(const RunSummary& summary)
{
    errors_ += summary.failureCount;
    stopped_ = stopped_ || summary.stopped;
    if (summary.exitRequested) {
        stopped_ = true;
        exitStatus_ = summary.exitStatus;
    }
}

void CliHost::WaitForRun()
{
    // A quick run ends before anyone could notice; for a longer one, what was written so far
    // becomes visible while the server works.
    if (host_.WaitFor(std::chrono::milliseconds(2)))
        return;
    while (!host_.WaitFor(std::chrono::milliseconds(50))) {
        if (out_)
            std::fflush(out_);
        if (interruptRequested) {
            interruptRequested = 0;
            interrupted_ = true;
            host_.Stop();
        }
    }
    if (interruptRequested) {  // between the last command and the end of the run
        interruptRequested = 0;
        interrupted_ = true;
    }
}

void CliHost::ReportLogonError(const oracle::OracleError& error)
{
    Engine().WriteLine("Ошибка:\r\n" + TrimRight(error.message()), clRed);
    Engine().WriteSpacer(clNavy);
}

bool CliHost::LogOnReportingErrors()
{
    try {
        session_.logOn();
        if (session_.logonWarning())
            Engine().WriteLine("Внимание: " + TrimRight(session_.logonWarning()->message()), clRed);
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
        Engine().WriteLine("Пароль не изменён", clRed);
        Engine().WriteSpacer(clNavy);
        return false;
    }
    try {
        session_.logOnChangingPassword(*first);
        Engine().WriteLine("Пароль изменён", clRed);
        Engine().WriteSpacer(clNavy);
        return true;
    } catch (const oracle::OracleError& e) {
        ReportLogonError(e);
        return false;
    }
}

bool CliHost::LogOn(const std::string& logonString, const std::string& password)
{
    session_.LogonUsername = logonString;
    session_.LogonPassword = password;  // kept when the logon string has none of its own
    session_.LogonDatabase.clear();
    session_.ConnectAs = oracle::ConnectMode::Normal;
    if (logonString.find('@') == std::string::npos)
        session_.LogonDatabase = defaultDatabase();
    bool ok = false;
    host_.RunOnEngineThread([this, &ok](TVxOracleScript&) { ok = LogOnReportingErrors(); });
    WaitForRun();
    if (!ok)
        ++errors_;
    return ok;
}

HostAnswer CliHost::OnLogonRequested(LogonRequest& request)
{
    oracle::Session& session = request.session;
    Engine().WriteOutput(Engine().Invitation() + " ", clMaroon, false, 10, fsBold);
    Engine().WriteLine(UpperAscii("CONNECT " + session.LogonUsername + "/*****@" + session.LogonDatabase + ";"), clBlack);
    if (session.LogonDatabase.empty())
        session.LogonDatabase = defaultDatabase();
    if (session.LogonUsername.empty() || session.LogonPassword.empty()) {
        if (!StdinIsTerminal()) {
            Engine().WriteLine("Ошибка:\r\nCONNECT без " +
                                  std::string(session.LogonUsername.empty() ? "имени пользователя" : "пароля") +
                                  " требует терминала; укажите CONNECT пользователь/пароль@база",
                              clRed);
            Engine().WriteLine("Ошибка соединения", clRed);
            return HostAnswer::Cancelled;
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
        Engine().WriteLine("Подключение", clNavy);
    } else {
        Engine().WriteLine("Ошибка соединения", clRed);
    }
    return HostAnswer::Done;
}

HostAnswer CliHost::OnPasswordChangeRequested(PasswordChangeRequest& request)
{
    if (!StdinIsTerminal())
        throw ScriptError("PASSWORD спрашивает новый пароль на терминале, а стандартный ввод не является терминалом");
    const std::string& user = request.user;
    bool ownUser = user.empty() || EqualsIgnoreCase(user, session_.LogonUsername);
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto first = ReadSecret("Новый пароль" + (user.empty() ? std::string() : " для " + user) + ": ");
        if (!first || first->empty())
            return HostAnswer::Cancelled;
        auto second = ReadSecret("Повторите пароль: ");
        if (!second)
            return HostAnswer::Cancelled;
        if (EqualsIgnoreCase(*first, *second)) {
            request.newPassword = *first;
            request.oldPassword = ownUser ? std::string() : *first;
            return HostAnswer::Done;
        }
        std::fputs("Введённые пароли не совпадают\n", stderr);
    }
    return HostAnswer::Cancelled;
}

void CliHost::RunScript(const ScriptLines& lines, const std::string& directory, bool fromFile)
{
    host_.RunOnEngineThread([&lines, &directory, fromFile](TVxOracleScript& engine) {
        engine.Lines = lines;
        engine.ScriptDirectory = directory;
        engine.RunsScriptFile = fromFile;
        engine.Run(false);
    });
    WaitForRun();
    if (interrupted_) {
        host_.RunOnEngineThread([](TVxOracleScript& engine) {
            engine.WriteLine("Выполнение остановлено пользователем (Ctrl+C)", clRed);
        });
        host_.Wait();
        stopped_ = true;
    }
}

}  // namespace tvx::cli
