// The logon dialog procedure and the engine's two requests that need a window (CONNECT without
// a whole connect string, PASSWORD).
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>

#include "data/change_password_form.h"
#include "data/database_logon_form.h"
#include "data/main_dm.h"
#include "data/dialog_placement.h"
#include "oracle/driver_registry.h"
#include "text/vx_str_utils.h"

namespace tvx {

namespace {

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

int modeIndex(oracle::ConnectMode mode)
{
    return mode == oracle::ConnectMode::SysDba ? 1 : mode == oracle::ConnectMode::SysOper ? 2 : 0;
}

oracle::ConnectMode modeOfIndex(int index)
{
    return index == 1 ? oracle::ConnectMode::SysDba : index == 2 ? oracle::ConnectMode::SysOper : oracle::ConnectMode::Normal;
}

}  // namespace

int TMainDM::ExecuteLogonDialog(bool startup)
{
    TDatabaseLogonForm form(Window);
    // tnsnames.ora of the Oracle client, and the sandbox databases that exist.
    for (const auto& name : oracle::DriverRegistry::instance().serviceNames())
        form.cmbDatabase->addItem(qs(name));
    form.eUserName->setText(qs(Session.LogonUsername));
    form.ePassword->setText(qs(Session.LogonPassword));
    form.cmbDatabase->setEditText(qs(Session.LogonDatabase));
    form.cmbMode->setCurrentIndex(modeIndex(Session.ConnectAs));
    form.FocusFirstEmptyField();

    int result = mrCancel;
    int attempts = 0;
    do {
        result = ExecCentred(form) == QDialog::Accepted ? mrOk : mrCancel;
        if (result != mrOk)
            break;
        ++attempts;
        Session.LogonUsername = form.eUserName->text().toStdString();
        Session.LogonPassword = form.ePassword->text().toStdString();
        Session.LogonDatabase = form.cmbDatabase->currentText().toStdString();
        Session.ConnectAs = modeOfIndex(form.cmbMode->currentIndex());
        AttemptLogon(startup);
    } while (!Session.connected() && attempts < 6);
    return Session.connected() ? result : mrNotConnected;
}

bool TMainDM::AttemptLogon(bool startup)
{
    try {
        LogOn();
        if (const auto& warning = Session.logonWarning())
            QMessageBox::warning(Window, "Внимание", qs(warning->message()));
        return true;
    } catch (const oracle::OracleError& e) {
        ReportLogonError(e, startup);
        if (e.code() == oracle::kOraPasswordExpired)
            OfferNewPassword(startup);
    }
    return Session.connected();
}

void TMainDM::OfferNewPassword(bool startup)
{
    std::string oldPassword, password;
    if (ChangePasswordDialog(Window, UpperAscii(Session.LogonUsername), oldPassword, password, false) !=
        QDialog::Accepted) {
        Script().WriteLine("Пароль не изменён", clRed);
        Script().WriteSpacer(clNavy);
        return;
    }
    try {
        OnEngine([&] { Session.logOnChangingPassword(password); });
        Script().WriteLine("Пароль изменён", clRed);
        Script().WriteSpacer(clNavy);
    } catch (const oracle::OracleError& e) {
        ReportLogonError(e, startup);
    }
}

void TMainDM::ReportLogonError(const oracle::OracleError& error, bool startup)
{
    if (startup) {
        QMessageBox::critical(Window, "Ошибка", qs(error.message()));
        return;
    }
    Script().WriteLine("Ошибка:\r\n" + TrimRight(error.message()), clRed);
    Script().WriteSpacer(clNavy);
}

HostAnswer TMainDM::OnLogonRequested(LogonRequest& request)
{
    oracle::Session& session = request.session;
    Script().WriteOutput(Script().Invitation() + " ", clMaroon, false, 10, fsBold);
    Script().WriteOutput(UpperAscii("CONNECT " + session.LogonUsername + "/*****@" + session.LogonDatabase + ";"),
                         clBlack, true, 10, fsBold);
    int result = mrNotConnected;
    OnWindowThread([&] { result = ExecuteLogonDialog(false); });
    if (result == mrOk)
        Script().WriteLine("Подключение", clNavy);
    else if (result == mrCancel)
        Script().WriteLine("Соединение отменено пользователем", clRed);
    else
        Script().WriteLine("Ошибка соединения", clRed);
    return result == mrCancel ? HostAnswer::Cancelled : HostAnswer::Done;
}

HostAnswer TMainDM::OnPasswordChangeRequested(PasswordChangeRequest& request)
{
    const bool ownUser = request.user.empty() || EqualsIgnoreCase(request.user, Session.LogonUsername);
    int result = QDialog::Rejected;
    OnWindowThread([&] {
        result = ChangePasswordDialog(Window, request.user, request.oldPassword, request.newPassword, ownUser);
    });
    return result == QDialog::Accepted ? HostAnswer::Done : HostAnswer::Cancelled;
}

}  // namespace tvx
