#include "engine/dataset_thread.h"

#include "engine/oracle_script.h"
#include "engine/worker_thread.h"

namespace tvx {

TDataSetThread::TDataSetThread(TVxOracleScript& engine, oracle::Query& target, bool openResultSet,
                               WorkerThread& worker)
{
    worker.Post([state = state_, &engine, &target, openResultSet] { Body(engine, target, openResultSet, *state); });
}

TDataSetThread::~TDataSetThread()
{
    Wait();
}

void TDataSetThread::Body(TVxOracleScript& engine, oracle::Query& target, bool openResultSet, State& state)
{
    try {
        if (openResultSet)
            target.open();
        else
            target.execute();
        state.Finish(Succeeded);
    } catch (const oracle::OracleError& e) {
        engine.ReportOracleError(target, e);
        state.Finish(Failed);
    } catch (const std::exception& e) {
        // Not a server error (out of memory while fetching, a driver fault): the statement still
        // ends with a message instead of silently.
        engine.WriteSpacer();
        engine.WriteLine(std::string("Ошибка выполнения: ") + e.what(), clRed);
        engine.WriteSpacer();
        state.Finish(Failed);
    } catch (...) {
        engine.WriteSpacer();
        engine.WriteLine("Ошибка выполнения: неизвестная ошибка", clRed);
        engine.WriteSpacer();
        state.Finish(Failed);
    }
}

void TDataSetThread::State::Finish(int value)
{
    std::lock_guard lock(mutex);
    returnValue = value;
    finished.notify_all();
}

void TDataSetThread::Wait()
{
    if (SpinUntil([this] { return Finished(); }, std::chrono::microseconds(100)))
        return;
    std::unique_lock lock(state_->mutex);
    state_->finished.wait(lock, [this] { return Finished(); });
}

bool TDataSetThread::WaitFor(std::chrono::milliseconds timeout)
{
    if (SpinUntil([this] { return Finished(); }, std::chrono::microseconds(100)))
        return true;
    std::unique_lock lock(state_->mutex);
    return state_->finished.wait_for(lock, timeout, [this] { return Finished(); });
}

}  // namespace tvx
