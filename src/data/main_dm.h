// The data module: the program's one database session, the engine's host bound to it, the logon
// history, and what happens after every logon. Everything the window asks of the database goes
// through here; every server call runs off the window's thread.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/logon_history.h"
#include "data/output_queue.h"
#include "engine/oracle_script.h"
#include "engine/script_host.h"
#include "oracle/session.h"

class QWidget;

namespace tvx {

struct TTableResult;

// Results of ExecuteLogonDialog.
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrNotConnected = 7;

class TMainDM : public QObject, public ScriptEvents {
    Q_OBJECT
public:
    TMainDM();
    ~TMainDM() override;

    oracle::Session Session;
    THistoryItems LogonHistory;
    int ServerVersion = 0;
    std::string DatabaseName;  // upper-cased database of the last logon
    // Owner of the message boxes and dialogs the data module shows.
    QWidget* Window = nullptr;

    // The engine itself: only while no script runs (history, parsing, a line of output).
    TVxOracleScript& Script() { return host_->Engine(); }
    // Output written on any thread, waiting for the window.
    OutputQueue& Output() { return output_; }
    // Lines of the window's own into the output, through the host as a command writes them.
    void WriteOutput(std::string text, int color, bool newParagraph, int size = 10, unsigned styles = 0)
    {
        host_->Write(OutputPiece{std::move(text), color, newParagraph, size, styles});
    }
    void WriteLine(std::string text, int color) { WriteOutput(std::move(text), color, true); }
    void WriteSpacer(int color) { WriteOutput("\r\n", color, false, 4); }
    void ClearOutput() { host_->ClearOutput(); }

    // --- Runs -------------------------------------------------------------------------------
    // From Run until the window has handled the end of the run.
    bool Running() const { return running_; }
    // `@file` names are looked for in `directory` first (the open script's folder).
    void Run(const std::string& text, const std::string& directory = {});
    void Stop();
    // Blocks until the run has ended (the window is closing).
    void WaitForRun();
    int CommandNumber() const { return commandNumber_; }  // 1-based, of the run's own script
    int CommandCount() const { return commandCount_; }
    bool Stopped() const { return stopped_; }
    // The session was connected when the last run began and the server dropped it during the run
    // (no CONNECT or DISCONNECT of the script ended it).
    bool ConnectionLost() const;

    // --- Options ----------------------------------------------------------------------------
    // As the window last set them or a script's SET left them.
    ScriptOptions Options() const;
    // Changes some options; the engine takes them before its next command.
    void ChangeOptions(const std::function<void(ScriptOptions&)>& change);

    // Runs `job` on the engine's thread and returns at once (the dictionary reads of the
    // completion lists); false while a script runs. A run or server call the window starts
    // meanwhile waits for the job to end first.
    bool RunInBackground(std::function<void(TVxOracleScript& engine)> job);

    // --- Session ----------------------------------------------------------------------------
    // Runs server work for the window on the engine's thread while the window's events go on;
    // an exception of `call` is thrown again here.
    void OnEngine(const std::function<void()>& call);
    std::string GetUserName() const;
    // The server's number of this session; empty (after a message box) when the query fails.
    std::string GetSID();
    void LogOn();
    void LogOff();
    void Commit();
    void Rollback();
    // Repeats the logon dialog until a logon succeeds, the user cancels or six attempts failed.
    // In start-up mode errors are shown in message boxes, otherwise written to the output.
    int ExecuteLogonDialog(bool startup);

    // --- Table and graph views (host_commands.cpp) -------------------------------------
    // The modes as the window's actions have them: while one is on, the SELECTs of a run
    // come here instead of being printed.
    void SetViewModes(bool table, bool graph);
    bool TableMode() const { return tableMode_; }
    bool GraphMode() const { return graphMode_; }
    // The last result of the views (`odsTable`); on the window's thread. Null: closed.
    std::shared_ptr<const TTableResult> odsTable;

    // --- The engine's events (on its run thread) ------------------------------------------
    bool OnCommand(OfferedCommand& command) override;
    void OnOutput(OutputPiece piece) override;
    void OnCommandStarted(const CommandInfo& command) override;
    void OnOptionsChanged(const ScriptOptions& options) override;
    HostAnswer OnLogonRequested(LogonRequest& request) override;
    HostAnswer OnPasswordChangeRequested(PasswordChangeRequest& request) override;
    HostAnswer OnValueRequested(ValueRequest& request) override;
    HostAnswer OnPrintRequested(const std::string& path) override;
    void OnRunFinished(const RunSummary& summary) override;

signals:
    // The window's part of a logon (connection box, caption, page): on the window's thread.
    void loggedOn(THistoryItem* item);
    void outputAvailable();
    void runFinished();
    // SET TABLE, SET GRAPH or SET SERIES of a script took effect: ("TABLE", "ON") ...
    void viewOptionSet(const QString& option, const QString& value);
    // A SELECT ran for the views: odsTable holds its rows (null after an error, whose message
    // `error` holds unless the user cancelled).
    void tableQueryDone(const QString& error);
    // A SELECT runs as text while neither view is on.
    void textSelectStarted();

private:
    void SessionAfterLogOn(oracle::Session& session);
    void RecordLogon(const std::string& user, const std::string& password, const std::string& mode,
                     const std::string& database);
    void ReportLogonError(const oracle::OracleError& error, bool startup);
    bool AttemptLogon(bool startup);
    void OfferNewPassword(bool startup);
    // Runs `call` on the window's thread and waits for it (the engine asks from its run thread).
    void OnWindowThread(const std::function<void()>& call);
    bool SetViewOption(OfferedCommand& command);
    bool TakeSelect(OfferedCommand& command);
    void RetireResult(const TTableResult* result);
    void FreeRetiredResults();

    OutputQueue output_;
    std::unique_ptr<ScriptHost> host_;  // after the session: its run thread ends first
    bool running_ = false;
    std::atomic<bool> scriptRun_{false};  // the engine's run is a script, not server work
    std::atomic<bool> inRequest_{false};  // the run thread waits for the window's answer
    std::atomic<bool> stopped_{false};
    bool connectedAtStart_ = false;
    std::atomic<bool> sessionCommandRan_{false};
    std::atomic<int> commandNumber_{0};
    std::atomic<int> commandCount_{0};
    mutable std::mutex optionsMutex_;
    std::optional<ScriptOptions> pendingOptions_;  // given to the engine, not yet reported back
    std::atomic<bool> tableMode_{false};
    std::atomic<bool> graphMode_{false};
    std::thread::id runThread_;
    std::mutex retiredMutex_;
    std::vector<const TTableResult*> retired_;  // let go of on the window's thread, freed on the run thread
};

}  // namespace tvx
