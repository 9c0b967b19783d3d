#include "data/main_dm.h"

#include <QMessageBox>
#include <QMetaObject>

#include "data/blocking_call.h"
#include "data/change_password_form.h"
#include "data/desktop_drivers.h"
#include "engine/session_banner.h"
#include "text/vx_str_utils.h"
#include "oracle/connect_string.h"
#include "oracle/query.h"
#include "shell/profile.h"

namespace tvx {

TMainDM::TMainDM()
{
    RegisterDesktopDrivers();
    Script.SetSession(&Session);
    Script.HistorySave = true;
    Script.SetInvitation("SQL>");
    host_ = std::make_unique<ScriptHost>(Script, Session);
    Session.AfterLogOn = [this](oracle::Session& s) { SessionAfterLogOn(s); };
    Script.OnLogon = [this](oracle::Session& s) { ScriptLogon(s); };
    Script.OnChangePassword = [this](TVxOracleScript&, std::string& user, std::string& oldPassword,
                                     std::string& password, bool& handled) {
        ScriptChangePassword(user, oldPassword, password, handled);
    };
    Profile.Attach(this);
}

TMainDM::~TMainDM()
{
    host_->Join();
    Session.AfterLogOn = nullptr;
}

std::string TMainDM::GetUserName() const
{
    return UpperAscii(Session.LogonUsername);
}

std::string TMainDM::GetSID()
{
    std::string sid;
    try {
        RunOffUiThread([&] {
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
    RunOffUiThread([this] { Session.logOn(); });
}

void TMainDM::LogOff()
{
    RunOffUiThread([this] { Session.logOff(); });
}

void TMainDM::Commit()
{
    RunOffUiThread([this] { Session.commit(); });
}

void TMainDM::Rollback()
{
    RunOffUiThread([this] { Session.rollback(); });
}

// Runs on the thread that logged on: the server calls and the engine's prompt are settled
// before the script goes on; the window's part follows on its own thread.
void TMainDM::SessionAfterLogOn(oracle::Session& session)
{
    if (!session.connected())
        return;
    DatabaseName = UpperAscii(session.LogonDatabase);
    std::string banner = ApplyAfterLogon(Script, session);
    ServerVersion = Script.ServerVersion;
    if (Profile.InvitationIndex >= 1 && Profile.InvitationIndex <= 3)
        Script.SetInvitation(Profile.BuildInvitation());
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

}  // namespace tvx
