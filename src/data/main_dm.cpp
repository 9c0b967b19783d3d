#include "data/main_dm.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QEventLoop>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <exception>

#include "data/blocking_call.h"
#include "data/desktop_drivers.h"
#include "engine/session_banner.h"
#include "oracle/connect_string.h"
#include "oracle/query.h"
#include "data/profile.h"
#include "text/vx_str_utils.h"

namespace tvx {

TMainDM::TMainDM()
{
    RegisterDesktopDrivers();
    host_ = std::make_unique<ScriptHost>(Session, *this);
    // The window's thread comes first when both want the CPU: a long run then never holds up
    // painting or the Stop button.
    host_->RunOnEngineThread([this](TVxOracleScript&) {
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 5);
        runThread_ = std::this_thread::get_id();
    });
    host_->Wait();
    output_.OnFirstFragment = [this] { QMetaObject::invokeMethod(this, "outputAvailable", Qt::QueuedConnection); };
    Script().HistorySave = true;
    Session.AfterLogOn = [this](oracle::Session& s) { SessionAfterLogOn(s); };
    Profile.Attach(this);
}

TMainDM::~TMainDM()
{
    host_.reset();
    odsTable.reset();
    FreeRetiredResults();
    Session.AfterLogOn = nullptr;
}

// --- Runs -----------------------------------------------------------------------------------

bool TMainDM::RunInBackground(std::function<void(TVxOracleScript& engine)> job)
{
    return !running_ && host_->RunOnEngineThread(std::move(job));
}

void TMainDM::Run(const std::string& text, const std::string& directory)
{
    host_->Wait();  // a dictionary read of the completion lists, if one is under way
    commandNumber_ = 0;
    commandCount_ = 0;
    stopped_ = false;
    connectedAtStart_ = Session.connected();
    sessionCommandRan_ = false;
    scriptRun_ = true;
    running_ = host_->Run(text, directory);
    if (!running_)
        scriptRun_ = false;
}

void TMainDM::Stop()
{
    host_->Stop();
}

void TMainDM::WaitForRun()
{
    host_->Wait();
}

void TMainDM::OnOutput(OutputPiece piece)
{
    output_.push(OutputFragment{piece.text, piece.color, piece.newParagraph, piece.size, piece.styles});
}

bool TMainDM::ConnectionLost() const
{
    return connectedAtStart_ && !sessionCommandRan_ && !Session.connected();
}

void TMainDM::OnCommandStarted(const CommandInfo& command)
{
    FreeRetiredResults();
    if (command.kind == ckConnect || command.kind == ckDisconnect)
        sessionCommandRan_ = true;
    if (command.nestingLevel != 0)
        return;
    commandNumber_ = command.index + 1;
    commandCount_ = host_->Engine().Commands.Count();
}

void TMainDM::OnRunFinished(const RunSummary& summary)
{
    stopped_ = summary.stopped;
    if (!scriptRun_.exchange(false))
        return;  // server work of the window: OnEngine waits for it itself
    QMetaObject::invokeMethod(
        this,
        [this] {
            running_ = false;
            emit runFinished();
        },
        Qt::QueuedConnection);
}

// --- Options --------------------------------------------------------------------------------

ScriptOptions TMainDM::Options() const
{
    std::lock_guard lock(optionsMutex_);
    return pendingOptions_ ? *pendingOptions_ : host_->Options();
}

void TMainDM::ChangeOptions(const std::function<void(ScriptOptions&)>& change)
{
    std::lock_guard lock(optionsMutex_);
    ScriptOptions options = pendingOptions_ ? *pendingOptions_ : host_->Options();
    change(options);
    pendingOptions_ = options;
    host_->SetOptions(options);
}

void TMainDM::OnOptionsChanged(const ScriptOptions&)
{
    std::lock_guard lock(optionsMutex_);
    pendingOptions_.reset();  // what the engine reports is what holds from now on
}

// --- Session --------------------------------------------------------------------------------

void TMainDM::OnEngine(const std::function<void()>& call)
{
    if (inRequest_ || QThread::currentThread() != thread()) {
        // On the run thread already, or while it waits for the window: no other user.
        RunOffUiThread(call);
        return;
    }
    host_->Wait();  // a dictionary read of the completion lists, if one is under way
    QEventLoop loop;
    std::exception_ptr failure;
    const bool started = host_->RunOnEngineThread([&](TVxOracleScript&) {
        try {
            call();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    if (!started)
        throw std::runtime_error("Выполняется сценарий: дождитесь его окончания");
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    host_->Wait();
    if (failure)
        std::rethrow_exception(failure);
}

std::string TMainDM::GetUserName() const
{
    return UpperAscii(Session.LogonUsername);
}

std::string TMainDM::GetSID()
{
    std::string sid;
    try {
        OnEngine([&] {
            oracle::Query query(&Session);
            query.setSQL(ServerVersion < 1000000000 ? "SELECT sid FROM v$mystat WHERE ROWNUM = 1"
                                                    : "SELECT userenv('SID') FROM dual");
            query.execute();
            if (!query.eof())
                sid = std::string(query.fieldText(0));
        });
    } catch (const oracle::OracleError& e) {
        QString message = QString::fromStdString(e.message());
        QMetaObject::invokeMethod(this, [this, message] { QMessageBox::critical(Window, "Ошибка", message); },
                                  Qt::QueuedConnection);
        return {};
    }
    return sid;
}

void TMainDM::LogOn()
{
    OnEngine([this] { Session.logOn(); });
}

void TMainDM::LogOff()
{
    OnEngine([this] { Session.logOff(); });
}

void TMainDM::Commit()
{
    OnEngine([this] { Session.commit(); });
}

void TMainDM::Rollback()
{
    OnEngine([this] { Session.rollback(); });
}

// Runs on the thread that logged on: the server calls and the engine's prompt are settled
// before the script goes on; the window's part follows on its own thread.
void TMainDM::SessionAfterLogOn(oracle::Session& session)
{
    if (!session.connected())
        return;
    DatabaseName = UpperAscii(session.LogonDatabase);
    ApplyAfterLogon(host_->Engine(), session);
    ServerVersion = host_->Engine().ServerVersion;
    if (Profile.InvitationIndex >= 1 && Profile.InvitationIndex <= 3) {
        const std::string prompt = Profile.BuildInvitation();
        ChangeOptions([&](ScriptOptions& o) { o.Invitation = prompt; });
    }
    std::string user = session.LogonUsername, password = session.LogonPassword,
                mode = oracle::connectModeText(session.ConnectAs), database = session.LogonDatabase;
    QMetaObject::invokeMethod(
        this, [=, this] { RecordLogon(user, password, mode, database); }, Qt::QueuedConnection);
}

void TMainDM::RecordLogon(const std::string& user, const std::string& password, const std::string& mode,
                          const std::string& database)
{
    emit loggedOn(LogonHistory.FindOrAdd(user, password, mode, database));
}

void TMainDM::OnWindowThread(const std::function<void()>& call)
{
    if (QThread::currentThread() == thread()) {
        call();
        return;
    }
    inRequest_ = true;
    QMetaObject::invokeMethod(this, call, Qt::BlockingQueuedConnection);
    inRequest_ = false;
}

}  // namespace tvx
