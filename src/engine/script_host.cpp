#include "engine/script_host.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/bind_variables.h"
#include "engine/oracle_script.h"
#include "engine/substitution.h"

namespace tvx {
namespace {

ScriptOptions OptionsOf(const TVxOracleScript& s)
{
    ScriptOptions o;
    static_cast<ScriptSettings&>(o) = s;
    o.AutoTrace = s.AutoTrace();
    o.Debug = s.Debug();
    o.Invitation = s.Invitation();
    return o;
}

// Opening the autotrace session may fail (not connected): the rest is applied all the same.
void ApplyOptions(TVxOracleScript& s, const ScriptOptions& o)
{
    static_cast<ScriptSettings&>(s) = o;
    if (o.Debug != s.Debug())
        s.SetDebug(o.Debug);
    if (o.Invitation != s.Invitation())
        s.SetInvitation(o.Invitation);
    if (o.AutoTrace != s.AutoTrace())
        s.SetAutoTrace(o.AutoTrace);
}

}  // namespace

ResultSnapshot::ResultSnapshot(std::vector<oracle::ColumnInfo> columns, oracle::RowStore rows, long long totalRows,
                               int commandIndex)
    : columns_(std::move(columns)), rows_(std::move(rows)), totalRows_(totalRows), commandIndex_(commandIndex)
{
}

OfferedCommand::OfferedCommand(TVxOracleScript& engine, const TVxOracleCommand& command)
    : engine_(engine), command_(command)
{
}

int OfferedCommand::kind() const
{
    return command_.Kind;
}

const std::string& OfferedCommand::text() const
{
    if (!text_)
        text_ = command_.Text();
    return *text_;
}

void OfferedCommand::PrepareQuery(oracle::Query& query) const
{
    const std::string prepared = SubstituteReferences(engine_, text());
    query.close();
    query.deleteVariables();
    query.setSQL(prepared);
    BindVariables(engine_, query, prepared);
}

void OfferedCommand::Write(std::string_view text, int color, bool newParagraph, int size, unsigned styles) const
{
    engine_.WriteOutput(text, color, newParagraph, size, styles);
}

void OfferedCommand::WriteSpacer(int color) const
{
    engine_.WriteSpacer(color);
}

void OfferedCommand::ReportError(const oracle::Query& query, const oracle::OracleError& error) const
{
    engine_.ReportOracleError(query, error);
}

int OfferedCommand::MaxRowCount() const
{
    return engine_.MaxRowCount;
}

bool OfferedCommand::StopRequested() const
{
    return engine_.StopRequested();
}

struct ScriptHost::State {
    State(oracle::Session& s, ScriptEvents& e) : session(s), events(e) {}

    oracle::Session& session;
    ScriptEvents& events;
    TVxOracleScript script;

    std::mutex mutex;
    std::condition_variable wake;  // a job or options for the run thread, or quit
    std::condition_variable idle;  // a run ended
    std::function<void(TVxOracleScript&)> job;
    bool running = false;          // a job is queued or going on
    bool quit = false;
    std::optional<ScriptOptions> pending;
    ScriptOptions published;
    std::thread thread;

    void Loop();
    void RunJob(const std::function<void(TVxOracleScript&)>& job);
    void ApplyPendingOptions();
    void PublishOptions();
};

void ScriptHost::State::Loop()
{
    std::unique_lock lock(mutex);
    while (true) {
        wake.wait(lock, [this] { return quit || job || pending; });
        if (quit)
            return;
        auto next = std::move(job);
        job = nullptr;
        lock.unlock();
        if (next)
            RunJob(next);
        else
            ApplyPendingOptions();
        lock.lock();
        if (next) {
            running = false;
            idle.notify_all();
        }
    }
}

void ScriptHost::State::RunJob(const std::function<void(TVxOracleScript&)>& run)
{
    ApplyPendingOptions();
    RunSummary summary;
    try {
        run(script);
        summary.errorCount = script.ErrorCount;
        summary.failureCount = script.FailureCount;
    } catch (const std::exception& e) {
        // A host's job that throws: shown, and the run still ends with its event.
        script.WriteLine(e.what(), clRed);
        summary.errorCount = script.ErrorCount + 1;
        summary.failureCount = script.FailureCount + 1;
    }
    summary.stopped = script.Stopped;
    summary.exitRequested = script.ExitRequested;
    summary.exitStatus = script.ExitStatus;
    PublishOptions();
    events.OnRunFinished(summary);
}

// Options given by SetOptions take effect here, on the run thread, between commands.
void ScriptHost::State::ApplyPendingOptions()
{
    std::optional<ScriptOptions> options;
    {
        std::lock_guard lock(mutex);
        options.swap(pending);
    }
    if (!options)
        return;
    try {
        ApplyOptions(script, *options);
    } catch (const std::exception& e) {
        script.WriteLine(e.what(), clRed);
    }
    PublishOptions();
}

void ScriptHost::State::PublishOptions()
{
    ScriptOptions now = OptionsOf(script);
    {
        std::lock_guard lock(mutex);
        if (now == published)
            return;
        published = now;
    }
    events.OnOptionsChanged(now);
}

ScriptHost::ScriptHost(oracle::Session& session, ScriptEvents& events)
    : state_(std::make_unique<State>(session, events))
{
    TVxOracleScript& script = state_->script;
    script.SetSession(&session);
    script.SetEvents(&events);
    script.KeepOutput = false;
    script.AfterCommand = [state = state_.get()](TVxOracleScript& engine, bool&) {
        state->ApplyPendingOptions();
        // only console commands (SET, COLUMN, @file, CONNECT ...) change the options
        if (!engine.CurrentCommand || IsConsoleKind(engine.CurrentCommand->Kind))
            state->PublishOptions();
    };
    script.OnCommand = [state = state_.get()](TVxOracleScript& engine, bool& handled) {
        OfferedCommand offered(engine, *engine.CurrentCommand);
        handled = state->events.OnCommand(offered);
    };
    state_->published = OptionsOf(script);
    state_->thread = std::thread([state = state_.get()] { state->Loop(); });
}

ScriptHost::~ScriptHost()
{
    Stop();
    Wait();
    {
        std::lock_guard lock(state_->mutex);
        state_->quit = true;
    }
    state_->wake.notify_all();
    state_->thread.join();
}

bool ScriptHost::Run(std::string text, std::string directory)
{
    return RunOnEngineThread([text = std::move(text), directory = std::move(directory)](TVxOracleScript& s) {
        s.Lines.setText(text);
        s.ScriptDirectory = directory;
        s.Run(false);
    });
}

bool ScriptHost::RunOnEngineThread(std::function<void(TVxOracleScript& engine)> job)
{
    {
        std::lock_guard lock(state_->mutex);
        if (state_->running)
            return false;
        state_->running = true;
        state_->script.Stopped = false;  // before Run returns, so a Stop right after it counts
        state_->job = std::move(job);
    }
    state_->wake.notify_all();
    return true;
}

void ScriptHost::Stop()
{
    std::lock_guard lock(state_->mutex);
    if (!state_->running)
        return;
    state_->script.Stopped = true;
    state_->session.breakExecution();
}

bool ScriptHost::Running() const
{
    std::lock_guard lock(state_->mutex);
    return state_->running;
}

void ScriptHost::Wait()
{
    std::unique_lock lock(state_->mutex);
    state_->idle.wait(lock, [this] { return !state_->running; });
}

bool ScriptHost::WaitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(state_->mutex);
    return state_->idle.wait_for(lock, timeout, [this] { return !state_->running; });
}

ScriptOptions ScriptHost::Options() const
{
    std::lock_guard lock(state_->mutex);
    return state_->pending ? *state_->pending : state_->published;
}

void ScriptHost::SetOptions(const ScriptOptions& options)
{
    {
        std::lock_guard lock(state_->mutex);
        state_->pending = options;
    }
    state_->wake.notify_all();
}

void ScriptHost::Write(const OutputPiece& piece)
{
    state_->script.WriteOutput(piece.text, piece.color, piece.newParagraph, piece.size, piece.styles);
}

void ScriptHost::ClearOutput()
{
    state_->script.ClearOutput();
}

TVxOracleScript& ScriptHost::Engine()
{
    return state_->script;
}

}  // namespace tvx
