// The one blocking server call of a statement, made on the engine's worker thread so the caller
// stays live (and can stop it) while the server works.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace tvx {

class TVxOracleScript;
namespace oracle { class Query; }

class TDataSetThread {
public:
    enum : int { Running = 0, Succeeded = 1, Failed = 2 };

    // Starts at once on `worker`: opens the result set (a SELECT) or executes the statement of
    // `target`.
    TDataSetThread(TVxOracleScript& engine, oracle::Query& target, bool openResultSet, class WorkerThread& worker);
    // Waits for the call to end.
    ~TDataSetThread();
    TDataSetThread(const TDataSetThread&) = delete;
    TDataSetThread& operator=(const TDataSetThread&) = delete;

    int ReturnValue() const { return state_->returnValue.load(); }
    bool Finished() const { return ReturnValue() != Running; }
    // Blocks until the call has ended.
    void Wait();
    // Blocks at most `timeout`; true when the call has ended.
    bool WaitFor(std::chrono::milliseconds timeout);

private:
    // Shared with the job, so the worker may still be signalling while this object goes away.
    struct State {
        std::atomic<int> returnValue{Running};
        std::mutex mutex;
        std::condition_variable finished;
        void Finish(int value);
    };
    static void Body(TVxOracleScript& engine, oracle::Query& target, bool openResultSet, State& state);

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace tvx
