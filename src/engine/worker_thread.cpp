#include "engine/worker_thread.h"

namespace tvx {

namespace {

inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

constexpr std::chrono::microseconds kSpin{100};

}  // namespace

bool SpinUntil(const std::function<bool()>& done, std::chrono::microseconds limit)
{
    // Spin for a few microseconds, then keep looking but give the processor away between looks,
    // so a peer that shares this core can run.
    const auto start = std::chrono::steady_clock::now();
    const auto yieldAfter = start + std::chrono::microseconds(20);
    const auto until = start + limit;
    for (int i = 0;; ++i) {
        if (done()) return true;
        if ((i & 63) != 63) {
            cpuRelax();
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) return false;
        if (now >= yieldAfter) std::this_thread::yield();
    }
}

WorkerThread::WorkerThread() : thread_([this] { Loop(); }) {}

WorkerThread::~WorkerThread()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void WorkerThread::Post(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex_);
        job_ = std::move(job);
        hasJob_ = true;
    }
    wake_.notify_one();
}

void WorkerThread::Loop()
{
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return quit_ || job_; });
        if (job_) {
            auto job = std::move(job_);
            job_ = nullptr;
            hasJob_ = false;
            lock.unlock();
            job();
            SpinUntil([this] { return hasJob_.load(std::memory_order_acquire); }, kSpin);
            lock.lock();
        } else if (quit_) {
            return;
        }
    }
}

}  // namespace tvx
