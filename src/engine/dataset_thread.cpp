#include "engine/dataset_thread.h"

#include "engine/oracle_script.h"

namespace tvx {

TDataSetThread::TDataSetThread(TVxOracleScript& engine, oracle::Query& target, bool openResultSet)
    : thread_([this, &engine, &target, openResultSet] { Body(engine, target, openResultSet); })
{
}

TDataSetThread::~TDataSetThread()
{
    if (thread_.joinable())
        thread_.join();
}

void TDataSetThread::Body(TVxOracleScript& engine, oracle::Query& target, bool openResultSet)
{
    try {
        if (openResultSet)
            target.open();
        else
            target.execute();
        Finish(Succeeded);
    } catch (const oracle::OracleError& e) {
        engine.ReportOracleError(target, e);
        Finish(Failed);
    } catch (const std::exception& e) {
        // Not a server error (out of memory while fetching, a driver fault): the statement still
        // ends with a message instead of silently.
        engine.WriteSpacer();
        engine.WriteLine(std::string("Ошибка выполнения: ") + e.what(), clRed);
        engine.WriteSpacer();
        Finish(Failed);
    } catch (...) {
        engine.WriteSpacer();
        engine.WriteLine("Ошибка выполнения: неизвестная ошибка", clRed);
        engine.WriteSpacer();
        Finish(Failed);
    }
}

void TDataSetThread::Finish(int value)
{
    {
        std::lock_guard lock(mutex_);
        returnValue_ = value;
    }
    finished_.notify_all();
}

void TDataSetThread::Wait()
{
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return Finished(); });
}

bool TDataSetThread::WaitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return finished_.wait_for(lock, timeout, [this] { return Finished(); });
}

}  // namespace tvx
