// The worker that makes the one blocking server call of a statement, so the caller stays live
// (and can stop it) while the server works.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tvx {

class TVxOracleScript;
namespace oracle { class Query; }

class TDataSetThread {
public:
    enum : int { Running = 0, Succeeded = 1, Failed = 2 };

    // Starts at once: opens the result set (a SELECT) or executes the statement of `target`.
    TDataSetThread(TVxOracleScript& engine, oracle::Query& target, bool openResultSet);
    // Waits for the thread to end.
    ~TDataSetThread();
    TDataSetThread(const TDataSetThread&) = delete;
    TDataSetThread& operator=(const TDataSetThread&) = delete;

    int ReturnValue() const { return returnValue_.load(); }
    bool Finished() const { return ReturnValue() != Running; }
    // Blocks until the call has ended.
    void Wait();
    // Blocks at most `timeout`; true when the call has ended.
    bool WaitFor(std::chrono::milliseconds timeout);

private:
    void Body(TVxOracleScript& engine, oracle::Query& target, bool openResultSet);
    void Finish(int value);

    std::atomic<int> returnValue_{Running};
    std::mutex mutex_;
    std::condition_variable finished_;
    std::thread thread_;
};

}  // namespace tvx
