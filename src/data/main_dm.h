// The data module: the program's one database session, the script engine bound to it, the logon
// history, and what happens after every logon. Everything the window asks of the database goes
// through here.
#pragma once

#include <QObject>
#include <memory>
#include <string>

#include "data/logon_history.h"
#include "data/script_host.h"
#include "engine/oracle_script.h"
#include "oracle/session.h"

class QWidget;

namespace tvx {

// Results of ExecuteLogonDialog.
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrNotConnected = 7;

class TMainDM : public QObject {
    Q_OBJECT
public:
    TMainDM();
    ~TMainDM() override;

    oracle::Session Session;
    TVxOracleScript Script;
    THistoryItems LogonHistory;
    int ServerVersion = 0;
    std::string DatabaseName;  // upper-cased database of the last logon
    // Owner of the message boxes and dialogs the data module shows.
    QWidget* Window = nullptr;

    ScriptHost& Host() { return *host_; }

    std::string GetUserName() const;
    // The server's number of this session; empty (after a message box) when the query fails.
    std::string GetSID();

    // Logs the session on with its logon properties, off the window's thread. Throws OracleError.
    void LogOn();
    void LogOff();
    void Commit();
    void Rollback();

    // Repeats the logon dialog until a logon succeeds, the user cancels or six attempts failed.
    // In start-up mode errors are shown in message boxes, otherwise written to the output.
    int ExecuteLogonDialog(bool startup);

signals:
    // The window's part of a logon (connection box, caption, page): on the window's thread.
    void loggedOn(THistoryItem* item);

private:
    void SessionAfterLogOn(oracle::Session& session);
    void ScriptLogon(oracle::Session& session);
    void ScriptChangePassword(std::string& userName, std::string& oldPassword, std::string& password, bool& handled);
    void RecordLogon(const std::string& user, const std::string& password, const std::string& mode,
                     const std::string& database);
    void ReportLogonError(const oracle::OracleError& error, bool startup);
    bool AttemptLogon(bool startup);
    void OfferNewPassword(bool startup);

    std::unique_ptr<ScriptHost> host_;
};

}  // namespace tvx
