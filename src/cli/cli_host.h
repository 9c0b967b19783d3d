// The host of the engine in tarvex-cli: owns the session and the engine, answers the engine's
// events on the terminal, and lets Ctrl+C stop the statement in progress.
#pragma once

#include <cstdio>
#include <string>

#include "cli/cli_options.h"
#include "engine/oracle_script.h"
#include "oracle/session.h"

namespace tvx::cli {

class CliHost {
public:
    // `out` receives the output as it is written (text format); null keeps the whole document.
    CliHost(const Options& options, std::FILE* out, bool ansi);

    // Logs on with a logon string; a failure is reported in the output. False when it failed.
    bool LogOn(const std::string& logonString, const std::string& password = {});
    // Runs script text; `directory` is where its at-sign files are looked for first.
    void RunScript(const ScriptLines& lines, const std::string& directory);

    int ErrorCount() const { return errors_; }
    // Ctrl+C ended the run.
    bool Interrupted() const { return interrupted_; }
    // A write of the output failed (a full disk, /dev/full): the run was stopped.
    bool WriteFailed() const { return writeFailed_; }
    // Whether ACCEPT may read its answers from standard input (it does not hold the script).
    void SetAnswersOnStdin(bool value) { answersOnStdin_ = value; }
    TVxOracleScript& Script() { return script_; }
    oracle::Session& Session() { return session_; }

private:
    void OnLogon(oracle::Session& session);
    bool OnValueRequested(const TValueRequest& request, std::string& value);
    void OnChangePassword(std::string& user, std::string& oldPassword, std::string& password, bool& handled);
    void WaitForWorker(class TDataSetThread& worker);
    void ReportLogonError(const oracle::OracleError& error);
    bool LogOnReportingErrors();

    std::FILE* out_ = nullptr;
    oracle::Session session_;
    TVxOracleScript script_;
    int errors_ = 0;
    bool interrupted_ = false;
    bool writeFailed_ = false;
    bool answersOnStdin_ = false;
};

// Installs the Ctrl+C handler that asks the running statement to stop.
void InstallInterruptHandler();

}  // namespace tvx::cli
