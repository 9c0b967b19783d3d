// One long-lived thread that runs jobs handed to it one at a time, so a statement's server call
// costs a hand-over instead of a new thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tvx {

// Waits a little by spinning before it sleeps: a script of many short statements then hands
// them over without a system call each way.
bool SpinUntil(const std::function<bool()>& done, std::chrono::microseconds limit);

class WorkerThread {
public:
    WorkerThread();
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts `job` on the thread. The previous job must have finished.
    void Post(std::function<void()> job);

private:
    void Loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> job_;
    std::atomic<bool> hasJob_{false};
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace tvx
