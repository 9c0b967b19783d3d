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
    bool LogOn(const std::string& logonString);
    // Runs script text; `directory` is where its at-sign files are looked for first.
    void RunScript(const ScriptLines& lines, const std::string& directory);

    int ErrorCount() const { return errors_; }
    TVxOracleScript& Script() { return script_; }
    oracle::Session& Session() { return session_; }

private:
    void OnLogon(oracle::Session& session);
    void OnChangePassword(std::string& user, std::string& oldPassword, std::string& password, bool& handled);
    void WaitForWorker(class TDataSetThread& worker);
    void ReportLogonError(const oracle::OracleError& error);
    bool LogOnReportingErrors();

    std::FILE* out_ = nullptr;
    oracle::Session session_;
    TVxOracleScript script_;
    int errors_ = 0;
};

// Installs the Ctrl+C handler that asks the running statement to stop.
void InstallInterruptHandler();

}  // namespace tvx::cli
