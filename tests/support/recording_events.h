// Host events for tests: each event is recorded with the thread it arrived on, and the requests
// are answered by handlers a test sets.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/script_host.h"

namespace tvx::testing {

class RecordingEvents : public ScriptEvents {
public:
    struct Arrival {
        std::string event;
        std::thread::id thread;
    };

    std::function<HostAnswer(LogonRequest&)> onLogon;
    std::function<HostAnswer(PasswordChangeRequest&)> onPasswordChange;
    std::function<HostAnswer(const std::string& path)> onPrint;
    std::function<HostAnswer(ValueRequest&)> onValue;

    void OnOutput(OutputPiece piece) override
    {
        note("output");
        std::lock_guard lock(mutex);
        pieces.push_back(std::move(piece));
    }
    void OnCommandStarted(const CommandInfo& command) override
    {
        note("started");
        std::lock_guard lock(mutex);
        captions.push_back(command.caption);
    }
    bool WantsCaptions() const override { return wantsCaptions; }
    void OnCommandFinished(const CommandInfo&, CommandOutcome outcome) override
    {
        note("finished");
        std::lock_guard lock(mutex);
        outcomes.push_back(outcome);
    }
    void OnResultReady(std::shared_ptr<const ResultSnapshot> result) override
    {
        note("result");
        std::lock_guard lock(mutex);
        results.push_back(std::move(result));
    }
    void OnOptionsChanged(const ScriptOptions& options) override
    {
        note("options");
        std::lock_guard lock(mutex);
        optionChanges.push_back(options);
    }
    HostAnswer OnLogonRequested(LogonRequest& request) override
    {
        note("logon");
        return onLogon ? onLogon(request) : HostAnswer::Cancelled;
    }
    HostAnswer OnPasswordChangeRequested(PasswordChangeRequest& request) override
    {
        note("password");
        return onPasswordChange ? onPasswordChange(request) : HostAnswer::Cancelled;
    }
    HostAnswer OnPrintRequested(const std::string& path) override
    {
        note("print");
        return onPrint ? onPrint(path) : HostAnswer::Cancelled;
    }
    HostAnswer OnValueRequested(ValueRequest& request) override
    {
        note("value");
        return onValue ? onValue(request) : HostAnswer::Cancelled;
    }
    void OnRunFinished(const RunSummary& summary) override
    {
        note("run finished");
        std::lock_guard lock(mutex);
        summaries.push_back(summary);
    }

    void clear()
    {
        std::lock_guard lock(mutex);
        arrivals.clear();
        pieces.clear();
        outcomes.clear();
        results.clear();
        optionChanges.clear();
        summaries.clear();
        captions.clear();
    }

    std::mutex mutex;
    std::vector<Arrival> arrivals;
    std::vector<OutputPiece> pieces;
    std::vector<CommandOutcome> outcomes;
    std::vector<std::shared_ptr<const ResultSnapshot>> results;
    std::vector<ScriptOptions> optionChanges;
    std::vector<RunSummary> summaries;
    std::vector<std::string> captions;
    bool wantsCaptions = true;

private:
    void note(const char* event)
    {
        std::lock_guard lock(mutex);
        arrivals.push_back({event, std::this_thread::get_id()});
    }
};

}  // namespace tvx::testing
