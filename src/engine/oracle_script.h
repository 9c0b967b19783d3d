// The script engine: holds the text of a script, cuts it into commands, executes them against a
// session and writes everything it produces into its output document. It knows nothing of
// windows; its host reaches it through this interface and its events.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/break_rules.h"
#include "engine/column_format.h"
#include "engine/oracle_command.h"
#include "engine/script_options.h"
#include "text/output_document.h"
#include "oracle/query.h"
#include "oracle/session.h"

namespace tvx {

class TVxOracleScript;
class AutoTraceSession;
struct RowLayout;
class ScriptEvents;

enum TAutoTrace : unsigned { atStatistics = 1, atExplain = 2, atSuppress = 4, atAllCommand = 8 };
using TAutoTraceSet = unsigned;

using TVxOracleScriptCommandEvent = std::function<void(TVxOracleScript& sender, bool& handled)>;

// What a failure does under WHENEVER SQLERROR or OSERROR.
struct TWheneverRule {
    bool Exit = false;
    std::string Status;  // the status word of EXIT: SUCCESS, FAILURE, WARNING, a number, :var, SQL.SQLCODE
    enum Ending { None, Commit, Rollback } Transaction = None;
};

// A bind variable declared with VARIABLE.
struct TVariableData {
    int DataType = 0;
    oracle::Value Value;
    std::shared_ptr<oracle::LobLocator> Lob;
};

// An error raised by a console command: the dispatcher writes its message in red.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A console command that failed on a file (missing, unreadable, unwritable): WHENEVER OSERROR
// acts on these.
class FileError : public ScriptError {
public:
    using ScriptError::ScriptError;
};

class TVxOracleScript : public ScriptSettings {
public:
    TVxOracleScript();
    ~TVxOracleScript();
    TVxOracleScript(const TVxOracleScript&) = delete;
    TVxOracleScript& operator=(const TVxOracleScript&) = delete;

    // --- Events ---------------------------------------------------------------------------
    // The host's events (script_host.h); a run without a host gets ones that do nothing.
    ScriptEvents& Events() const;
    void SetEvents(ScriptEvents* events) { events_ = events; }
    // Hooks around each command, on the thread that runs the script.
    TVxOracleScriptCommandEvent AfterCommand;
    TVxOracleScriptCommandEvent OnCommand;

    // --- Options --------------------------------------------------------------------------
    TAutoTraceSet AutoTrace() const { return autoTrace_; }
    // Opens the second session for statistics when atStatistics enters the set, closes it
    // when it leaves. A failing logon propagates to the caller.
    void SetAutoTrace(TAutoTraceSet value);
    bool Debug() const { return debug_; }
    void SetDebug(bool value);
    // "SQL>" while the stored prompt is empty.
    std::string Invitation() const { return invitation_.empty() ? "SQL>" : invitation_; }
    void SetInvitation(std::string value) { invitation_ = std::move(value); }
    oracle::Session* Session() const { return session_; }
    void SetSession(oracle::Session* session);

    bool HistorySave = false;
    int ServerVersion = 0;

    // --- State ----------------------------------------------------------------------------
    ScriptLines Lines;
    TVxOracleCommands Commands{this};
    TVxOracleCommand* CurrentCommand = nullptr;
    std::vector<std::string> Defines;  // NAME=value
    std::vector<std::pair<std::string, TVariableData>> Variables;
    OutputDocument Output;
    std::atomic<bool> Stopped{false};
    // Stopped here or in the script that runs this one.
    bool StopRequested() const { return Stopped || (parent_ && parent_->StopRequested()); }
    int ErrorCount = 0;
    // Every failure of the last run, console commands and nested scripts included: what a
    // runner's exit status reads (ErrorCount counts statements of this script only).
    int FailureCount = 0;
    // EXIT, QUIT or WHENEVER ... EXIT ended the run (nested scripts included), with ExitStatus
    // when one was given.
    bool ExitRequested = false;
    std::optional<int> ExitStatus;
    TWheneverRule WheneverSqlError, WheneverOsError;
    // The Oracle error number of the last failed statement (SQL.SQLCODE).
    int LastOracleError = 0;
    // COLUMN name NEW_VALUE variable: column names (upper-case) and the definitions they set.
    std::vector<std::pair<std::string, std::string>> ColumnNewValues;
    // COLUMN name FORMAT / HEADING / NOPRINT / NULL / JUSTIFY / WRAPPED / TRUNCATED / OLD_VALUE.
    std::vector<ColumnFormat> ColumnFormats;
    BreakRules Breaks;  // BREAK's groups, for the whole run
    int HistoryIndex = -1;

    // --- Operations -----------------------------------------------------------------------
    // Runs the script on the calling thread. clearStop off keeps a stop asked for before it began.
    void Run(bool clearStop = true);
    void Parse();
    void WriteOutput(std::string_view text, int color, bool newParagraph, int size = 10, unsigned styles = 0);
    // A thin empty line: CR LF in 4-point black, without ending the paragraph.
    void WriteSpacer(int color = clBlack);
    // A printed row (or heading) line: trailing blanks dropped on screen under TRIMOUT and in the
    // spool file under TRIMSPOOL.
    void WriteRowLine(const std::string& line, int color, unsigned styles);
    // A line of its own in 10-point plain type.
    void WriteLine(std::string_view text, int color) { WriteOutput(text, color, true, 10, 0); }
    void ClearOutput() { Output.clear(); }
    // The document as an RTF byte stream, positioned at its start; the caller owns it.
    std::unique_ptr<std::istream> OutputAsRtf() const { return Output.rtfStream(); }

    int HistoryCount() const { return static_cast<int>(history_.size()); }
    const std::string& HistoryItem(int index) const { return history_[index]; }
    void HistoryPrev();
    void HistoryNext();

    // --- Host settings --------------------------------------------------------------------
    // Off: fragments are passed to the host's OnOutput and the spool file but not kept in
    // Output, so a long run costs no memory for its document.
    bool KeepOutput = true;
    // The folder of the script being run: at-sign files are looked for there first.
    std::string ScriptDirectory;
    // How deep this engine is nested in at-sign scripts (0 for the host's engine).
    int NestingLevel = 0;
    // The host's script comes from a file (a console runner's script argument), not typed
    // commands: SET TERMOUT OFF hides its output, as it does in at-sign scripts.
    bool RunsScriptFile = false;
    // SET TERMOUT OFF holds for what is running now.
    bool OutputHidden() const;
    static constexpr int kMaxNestingLevel = 20;

    // --- Used by statement execution and the console commands ----------------------------
    oracle::Query& StatementQuery() { return *query_; }
    oracle::DataSet& ResultSet() { return *dataSet_; }
    // The column-width cap of the row printer for the command being executed.
    int ColumnWidthCap = 0;
    void ExecuteStatement(const std::string& text);
    void WriteVerifyLines(const std::string& before, const std::string& after);
    // Prints the rows of the result set; false when a stop cut the printing short.
    bool PrintRows();
    // Runs a listing query with values bound by position (:1, :2 ...) and prints its rows.
    // Returns the number of rows listed (0 when the query failed).
    size_t RunBoundQuery(const std::string& sql, const std::vector<oracle::Value>& values);
    // The error report of a failed statement (called by the worker and by ExecuteStatement).
    // With finalSpacer off the caller writes the closing spacer itself (after autotrace).
    void ReportOracleError(const oracle::Query& query, const oracle::OracleError& error, bool finalSpacer = true);
    // The connected session, or an Oracle-style "not connected" error.
    oracle::Session& ConnectedSession();
    // The value of a definition, looked up ignoring letter case; false when absent.
    bool FindDefine(const std::string& name, std::string& value) const;
    // Defines a name (replacing the value of an entry of that name in its place).
    void SetDefine(const std::string& name, const std::string& value);
    // Ends the run with a status word of EXIT (SUCCESS, FAILURE, WARNING, n, :var, SQL.SQLCODE),
    // committing or rolling back first. Throws ScriptError for a status it cannot read.
    void ExitRun(const std::string& status, TWheneverRule::Ending ending);
    // The bind variable of a name, looked up ignoring letter case; null when absent.
    TVariableData* FindVariable(const std::string& name);
    // The second session of statistics autotrace, while atStatistics is set.
    AutoTraceSession* trace() { return trace_.get(); }
    // The timing line's text for an elapsed time.
    static std::string TimingText(std::chrono::nanoseconds elapsed);

private:
    void ExecuteCommand(TVxOracleCommand& command);
    void EchoCommand(const TVxOracleCommand& command);
    void DispatchCommand(TVxOracleCommand& command);
    void RunNestedScript(const TVxOracleCommand& command);
    void RunCommand(int index);
    void PublishResult();
    bool RunServerCall(oracle::Query& target, bool select);
    void ReportCommandError(const std::string& message);
    void AfterFailure(const TWheneverRule& rule);
    void TakeNewValues();
    void MeasureRow(const oracle::Query& query, size_t recordNumber);
    std::string_view CellText(const oracle::DataSet& ds, size_t row, int column, const ColumnFormat* format,
                              std::string& scratch) const;
    void LayOutColumn(RowLayout& layout, int column) const;
    void WriteNewPage();
    // A DBMS_OUTPUT line cut to LINESIZE as SERVEROUTPUT's FORMAT says.
    void WriteServerOutputLine(const std::string& line);
    // A fragment shown as `shown` and spooled as `spooled`.
    void WriteFragment(std::string_view shown, std::string_view spooled, int color, bool newParagraph, int size,
                       unsigned styles);
    void PrintHeadings(const RowLayout& layout, int color);
    bool PrintBody(const RowLayout& layout, int color, bool limited);
    int RowLinesPerPage(const RowLayout& layout) const;
    void ApplyBreaks(const RowLayout& layout, size_t row, std::vector<std::string_view>& cells,
                     std::vector<std::vector<std::string>>& pieces, int color, int& linesOnPage);
    bool PrintCsvRows(int color);
    // The SQL buffer: the last SQL statement or PL/SQL block, which LIST shows and RUN runs again.
    void RememberInBuffer(const TVxOracleCommand& command);
    bool RunsBufferCommand(TVxOracleCommand& command);
    void ListBuffer();
    // The layout of the listing under way, its new page and headings written on the first call.
    const RowLayout& Listing(int color);
    // Whether more rows could still widen a column of the listing.
    bool WidthsSettled();
    // Prints the rows fetched so far while a query is fetched, once the layout is known; true
    // when they are used up and need not be kept.
    bool PrintFetchedRows();
    void StartListing();

    struct SqlBuffer {
        std::string source;  // its lines, CR LF after each, as typed
        int kind = 0;
        std::string objectName;
    } buffer_;
    TAutoTraceSet autoTrace_ = 0;
    bool debug_ = false;
    std::string invitation_;
    oracle::Session* session_ = nullptr;
    std::unique_ptr<oracle::Query> query_;
    std::unique_ptr<oracle::DataSet> dataSet_;
    std::vector<int> measuredWidths_;
    std::optional<std::vector<int>> unsettledWidths_;  // measured when WidthsSettled last said no
    std::vector<std::string> breakValues_;  // of the row printed last, for BREAK
    bool breakRowSeen_ = false;
    int linesOnPage_ = 0;                   // of the page under way, for PAGESIZE
    std::shared_ptr<RowLayout> listing_;  // set once its headings are written
    size_t printedRows_ = 0;               // rows of the listing printed so far
    size_t heldBytes_ = 0;                 // of the measured rows not yet printed
    bool streamRows_ = false;              // the rows of this query are printed while fetched
    OutputDocument spoolOnly_;  // what goes to the spool file alone, cleared after each write
    std::unique_ptr<AutoTraceSession> trace_;
    ScriptEvents* events_ = nullptr;
    int commandIndex_ = 0;  // of CurrentCommand
    const TVxOracleScript* parent_ = nullptr;  // the script whose at-sign command runs this one
    std::vector<std::string> history_;

    friend class StatementRunner;
};

}  // namespace tvx
