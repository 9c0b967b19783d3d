#include "data/script_host.h"

#include <QMetaObject>
#include <exception>

namespace tvx {

ScriptHost::ScriptHost(TVxOracleScript& script, oracle::Session& session) : script_(script), session_(session)
{
    output_.OnFirstFragment = [this] { QMetaObject::invokeMethod(this, "outputAvailable", Qt::QueuedConnection); };
    script_.KeepOutput = false;  // the window keeps what it shows; the engine need not keep it twice
    script_.OnOutput = [this](const OutputFragment& f) { output_.push(f); };
    script_.AfterCommand = [this](TVxOracleScript& s, bool&) {
        count_ = s.Commands.Count();
        ++done_;
    };
}

ScriptHost::~ScriptHost()
{
    Join();
}

void ScriptHost::Run(const std::string& text)
{
    Join();
    running_ = true;
    done_ = 0;
    count_ = 0;
    script_.Lines.setText(text);
    thread_ = std::thread([this] {
        try {
            script_.Run();
        } catch (const std::exception& e) {
            script_.WriteLine(e.what(), clRed);
        }
        QMetaObject::invokeMethod(this, [this] { finish(); }, Qt::QueuedConnection);
    });
}

void ScriptHost::finish()
{
    Join();
    running_ = false;
    emit runFinished();
}

void ScriptHost::Stop()
{
    if (!running_)
        return;
    session_.breakExecution();
    script_.Stopped = true;
}

void ScriptHost::Join()
{
    if (thread_.joinable())
        thread_.join();
}

}  // namespace tvx
