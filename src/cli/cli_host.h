// The host of the engine in tarvex-cli: owns the session and the engine's host, answers the
// engine's events on the terminal, and lets Ctrl+C stop the run.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "cli/cli_options.h"
#include "engine/script_host.h"
#include "engine/script_lines.h"
#include "oracle/session.h"
#include "text/output_document.h"

namespace tvx::cli {

class CliHost : public ScriptEvents {
public:
    // `out` receives the output as it is written (text format); null keeps the whole document.
    CliHost(const Options& options, std::FILE* out, bool ansi);

    // Logs on with a logon string; a failure is reported in the output. False when it failed.
    bool LogOn(const std::string& logonString, const std::string& password = {});
    // Runs script text; `directory` is where its at-sign files are looked for first.
    // fromFile: a script file rather than commands on standard input (TERMOUT OFF hides output
    // of script files only).
    void RunScript(const ScriptLines& lines, const std::string& directory, bool fromFile);

    int ErrorCount() const { return errors_; }
    bool Stopped() const { return stopped_; }
    // Ctrl+C ended the run.
    bool Interrupted() const { return interrupted_; }
    // A write of the output failed (a full disk, /dev/full): the run was stopped.
    bool WriteFailed() const { return writeFailed_; }
    // EXIT or WHENEVER ... EXIT ended the run with this status.
    const std::optional<int>& ExitStatus() const { return exitStatus_; }
    // Whether ACCEPT may read its answers from standard input (it does not hold the script).
    void SetAnswersOnStdin(bool value) { answersOnStdin_ = value; }
    // The whole output, when it is kept (no `out`).
    const OutputDocument& Document() const { return document_; }

    void OnOutput(OutputPiece piece) override;
    HostAnswer OnLogonRequested(LogonRequest& request) override;
    HostAnswer OnPasswordChangeRequested(PasswordChangeRequest& request) override;
    HostAnswer OnPrintRequested(const std::string& path) override;
    HostAnswer OnValueRequested(ValueRequest& request) override;
    void OnRunFinished(const RunSummary& summary) override;
    bool WantsCaptions() const override { return false; }

private:
    // Waits for the run, stopping it on Ctrl+C and showing what was written so far.
    void WaitForRun();
    void ReportLogonError(const oracle::OracleError& error);
    bool LogOnReportingErrors();
    TVxOracleScript& Engine() { return host_.Engine(); }

    std::FILE* out_ = nullptr;
    bool ansi_ = false;
    OutputDocument document_;
    int errors_ = 0;
    bool stopped_ = false;
    bool interrupted_ = false;
    bool writeFailed_ = false;
    bool answersOnStdin_ = false;
    std::optional<int> exitStatus_;
    oracle::Session session_;
    ScriptHost host_;  // after the session: its run thread ends before the session goes
};

// Installs the Ctrl+C handler that asks the run to stop.
void InstallInterruptHandler();

}  // namespace tvx::cli
