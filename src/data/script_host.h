// Runs the engine for the window: a run goes on a thread of its own, so the window keeps its
// event loop free; output reaches the window through a queue, progress through counters.
#pragma once

#include <QObject>
#include <atomic>
#include <string>
#include <thread>

#include "data/output_queue.h"
#include "engine/oracle_script.h"
#include "oracle/session.h"

namespace tvx {

class ScriptHost : public QObject {
    Q_OBJECT
public:
    ScriptHost(TVxOracleScript& script, oracle::Session& session);
    ~ScriptHost() override;

    OutputQueue& Output() { return output_; }
    bool Running() const { return running_; }
    // Starts a run of `text`; the engine's options must not be touched until runFinished.
    void Run(const std::string& text);
    // Breaks the call in progress and asks the engine to end the run before its next command.
    void Stop();
    // Waits for the run to end (closing the window).
    void Join();

    int CommandsDone() const { return done_.load(); }
    int CommandCount() const { return count_.load(); }

signals:
    void outputAvailable();
    void runFinished();

private:
    void finish();

    TVxOracleScript& script_;
    oracle::Session& session_;
    OutputQueue output_;
    std::thread thread_;
    bool running_ = false;
    std::atomic<int> done_{0};
    std::atomic<int> count_{0};
};

}  // namespace tvx
