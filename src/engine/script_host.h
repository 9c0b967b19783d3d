// The engine as a component: what a host (the console runner, the desktop program) calls and
// the events it receives. This is the whole interface a host needs; nothing here knows windows.
//
// Threads. Every ScriptHost owns one run thread. A run - parsing, every server call of every
// command (statements, listings, logon, autotrace, LOB, EXTRACT, password change) and every
// event of the run - happens on that thread, so the host's own thread never waits on the
// server. EVERY event below arrives on the run thread, in the order things happen, for every
// command alike; a window posts what it needs to its UI thread (for example with a queued
// connection) and may block the run thread inside the request events while it asks the user.
// The calls of ScriptHost may be made from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/script_options.h"
#include "oracle/row_store.h"

namespace tvx {

namespace oracle { class Session; class Query; class OracleError; }
class TVxOracleScript;
class TVxOracleCommand;

// One piece of output, owning its text (UTF-8; may hold line breaks). Colours and styles are
// those of the output document (clBlack, clNavy ..., fsBold ...).
struct OutputPiece {
    std::string text;
    int color = 0;
    bool newParagraph = false;  // the piece ends its line
    int size = 10;              // points
    unsigned styles = 0;
};

// The command a CommandStarted / CommandFinished event is about.
struct CommandInfo {
    int index = 0;          // 0-based, within the script the run was given
    int kind = 0;           // CommandKind
    int line = -1;          // 0-based first line of the command in the script
    int nestingLevel = 0;   // 0 for the run's script, 1 and more inside at-sign files
    std::string caption;    // the command's first words, for a status line
};

enum class CommandOutcome { Succeeded, Failed, CompiledWithErrors };

// The rows of one query for a grid: a copy that stays valid as long as the host keeps it,
// whatever the engine runs next.
class ResultSnapshot {
public:
    ResultSnapshot(std::vector<oracle::ColumnInfo> columns, oracle::RowStore rows, long long totalRows,
                   int commandIndex);
    const std::vector<oracle::ColumnInfo>& columns() const { return columns_; }
    size_t rowCount() const { return rows_.rowCount(); }  // rows held (at most GridRowLimit)
    long long totalRows() const { return totalRows_; }    // rows the query returned
    bool isNull(size_t row, size_t column) const { return rows_.isNull(row, column); }
    std::string_view text(size_t row, size_t column) const { return rows_.text(row, column); }
    int commandIndex() const { return commandIndex_; }

private:
    std::vector<oracle::ColumnInfo> columns_;
    oracle::RowStore rows_;
    long long totalRows_ = 0;
    int commandIndex_ = 0;
};

// A command offered to the host before the engine runs it (ScriptEvents::OnCommand), with what
// a host needs to run a statement itself as the engine would. Valid during that event only.
class OfferedCommand {
public:
    OfferedCommand(TVxOracleScript& engine, const TVxOracleCommand& command);
    int kind() const;  // CommandKind
    // Console commands normalized (upper-cased a-z, single blanks, no final ";"); SQL as typed.
    const std::string& text() const;
    // Gives `query` the statement as the engine would send it: substitution variables replaced
    // and the declared bind variables it names bound.
    void PrepareQuery(oracle::Query& query) const;
    void Write(std::string_view text, int color, bool newParagraph, int size = 10, unsigned styles = 0) const;
    void WriteSpacer(int color = 0) const;
    // The located error report of a failed statement, as statement execution writes it.
    void ReportError(const oracle::Query& query, const oracle::OracleError& error) const;
    int MaxRowCount() const;
    bool StopRequested() const;

private:
    TVxOracleScript& engine_;
    const TVxOracleCommand& command_;
    mutable std::optional<std::string> text_;  // made when first asked for
};

// The answer to a request event.
enum class HostAnswer { Done, Cancelled };

// CONNECT without a complete logon: the session holds what was given (LogonUsername,
// LogonPassword, LogonDatabase, ConnectAs). The host completes it (asking the user) and logs
// on with session.logOn() - it is on the run thread, so it may - reporting failures itself.
// Done: the host tried; the command fails unless the session is connected. Cancelled: the user
// gave up; the command fails.
struct LogonRequest {
    oracle::Session& session;
};

// PASSWORD: the host asks for the new password. `user` is the user named by the command (empty:
// the logged-on one) and may be changed. Give oldPassword to change it through the logon
// (needed for the user's own password), or leave it empty to have ALTER USER run. Done: the
// engine changes it; Cancelled: "Пароль не изменён.".
struct PasswordChangeRequest {
    std::string user;
    std::string oldPassword;
    std::string newPassword;
};

// ACCEPT: the host asks the user for a value of a definition. Done with `value` set (an empty
// answer takes the default); Cancelled when there is no way to ask (the default is then taken,
// or the command fails without one).
struct ValueRequest {
    std::string name;          // the definition to set
    std::string prompt;        // the text to show; empty for NOPROMPT
    std::string defaultValue;  // what an empty answer means
    bool hasDefault = false;
    bool hide = false;         // not to be echoed (a password)
    std::string value;         // the answer
};

// How a run ended.
struct RunSummary {
    int errorCount = 0;   // commands that failed or compiled with errors
    bool stopped = false; // Stop ended it early
    // Every failure, console commands and nested scripts included: what a runner's exit
    // status reads.
    int failureCount = 0;
    // EXIT, QUIT or WHENEVER ... EXIT ended the run, with exitStatus when one was given.
    bool exitRequested = false;
    std::optional<int> exitStatus;
};

// The events. Override what you need; each default does nothing (requests answer Cancelled).
// All of them arrive on the run thread (see the top of this file).
class ScriptEvents {
public:
    virtual ~ScriptEvents() = default;
    virtual void OnOutput(OutputPiece piece) { (void)piece; }
    virtual void OnCommandStarted(const CommandInfo& command) { (void)command; }
    virtual void OnCommandFinished(const CommandInfo& command, CommandOutcome outcome) { (void)command, (void)outcome; }
    // False leaves CommandInfo::caption empty: a host that shows no caption spares each command
    // its making.
    virtual bool WantsCaptions() const { return true; }
    // Before each command (after its echo), nested scripts included: true takes the command
    // over, and the engine neither runs nor reports it.
    virtual bool OnCommand(OfferedCommand& command) { (void)command; return false; }
    // A query's rows, after they were printed; only while GridRowLimit > 0.
    virtual void OnResultReady(std::shared_ptr<const ResultSnapshot> result) { (void)result; }
    // The options changed during a run (SET, or SetOptions taking effect).
    virtual void OnOptionsChanged(const ScriptOptions& options) { (void)options; }
    virtual HostAnswer OnLogonRequested(LogonRequest& request) { (void)request; return HostAnswer::Cancelled; }
    virtual HostAnswer OnPasswordChangeRequested(PasswordChangeRequest& request) { (void)request; return HostAnswer::Cancelled; }
    virtual HostAnswer OnValueRequested(ValueRequest& request) { (void)request; return HostAnswer::Cancelled; }
    // SPOOL OUT: print this text file. Cancelled prints "Ошибка печати текста.".
    virtual HostAnswer OnPrintRequested(const std::string& path) { (void)path; return HostAnswer::Cancelled; }
    // The last event of a run.
    virtual void OnRunFinished(const RunSummary& summary) { (void)summary; }
};

// The calls. `session` and `events` must outlive the ScriptHost; the host must not use the
// session while a run is going on.
class ScriptHost {
public:
    ScriptHost(oracle::Session& session, ScriptEvents& events);
    // Stops a run in progress and waits for it to end.
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // Starts running `text` and returns at once; false (and nothing starts) while a run is
    // going on. At-sign files are looked for in `directory` first.
    bool Run(std::string text, std::string directory = {});
    // Ends the run: breaks the server call in progress, stops fetching and printing between
    // rows, runs no further command. The interrupted statement ends with ORA-01013.
    void Stop();
    bool Running() const;
    // Blocks until no run is going on (for hosts that may block: the console runner, tests).
    void Wait();
    // Blocks at most `timeout`; true when no run is going on.
    bool WaitFor(std::chrono::milliseconds timeout);
    // Runs `job` on the run thread as a run of its own (ending with OnRunFinished), for server
    // work a host does outside scripts, such as its first logon. False while a run is going on.
    bool RunOnEngineThread(std::function<void(TVxOracleScript& engine)> job);

    // The options as they stand (as of the last event, during a run).
    ScriptOptions Options() const;
    // Takes effect before the next command of a run, or at once when idle (opening or closing
    // the autotrace session happens on the run thread).
    void SetOptions(const ScriptOptions& options);

    // A line of the host's own (a commit it made, a logoff) into the output as a command would
    // write it: the document, the spool file and OnOutput. Only while no run is going on.
    void Write(const OutputPiece& piece);
    // Empties the output document (not the spool file). Only while no run is going on.
    void ClearOutput();

    // The engine itself, for hosts and tests that need more than the above (DEFINE values,
    // bind variables, writing a line of their own). Only while no run is going on, or from
    // inside an event (on the run thread).
    TVxOracleScript& Engine();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tvx
