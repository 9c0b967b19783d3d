// The database session: logon properties, the connection a driver opened, and the calls the
// program makes on a session as a whole.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "oracle/driver.h"

namespace tvx::oracle {

class Session {
public:
    Session() = default;
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    std::string LogonUsername;
    std::string LogonPassword;
    std::string LogonDatabase;
    ConnectMode ConnectAs = ConnectMode::Normal;

    // Raised after every successful logon.
    std::function<void(Session&)> AfterLogOn;

    // Logs on with the logon properties; an open connection is closed first. A user name that
    // holds a whole connect string is split into the four properties first. Throws OracleError
    // (ORA-12154 when no driver serves the database).
    void logOn();
    // Logs on with an expired password, setting a new one (ORA-28001 path).
    void logOnChangingPassword(const std::string& newPassword);
    void logOff();
    bool connected() const;

    // The warning a successful logon left (ORA-28002, ORA-28011), if any.
    const std::optional<OracleError>& logonWarning() const { return logonWarning_; }
    // What the driver said the last logon did besides logging on (empty for nothing).
    const std::string& logonNotice() const { return logonNotice_; }

    void commit();
    void rollback();
    // Safe from any thread: stops the call in progress, which fails with ORA-01013.
    void breakExecution();

    std::string versionBanner();
    // The server's release number ("19.3.0.0.0"), empty when the driver cannot tell.
    std::string serverRelease();
    // to_char(userenv('SESSIONID')), read once per logon.
    std::string auditSessionId();
    // Changes the password of the logged-on user; LogonPassword then holds the new one.
    void changePassword(const std::string& newPassword);
    void changePassword(const std::string& user, const std::string& oldPassword, const std::string& newPassword);

    std::shared_ptr<LobLocator> createLob(LobKind kind);
    void enableDbmsOutput(int bufferSize);
    bool getDbmsOutputLine(std::string& line);

    // Changes whenever a connection is opened or closed, so statement objects can tell that the
    // statement they hold belongs to a connection that is gone.
    uint64_t connectionGeneration() const { return generation_.load(); }

    // The open connection; throws ORA-03114 (not connected) when there is none.
    DriverConnection& connection();
    // A driver chosen explicitly, instead of looking the database name up in the registry.
    void setDriver(std::shared_ptr<Driver> driver) { driver_ = std::move(driver); }
    // The driver of the open connection (or the one chosen explicitly).
    std::shared_ptr<Driver> driver() const { return connectedDriver_ ? connectedDriver_ : driver_; }

private:
    LogonRequest prepareLogon();
    void finishLogon(LogonResult result);
    std::shared_ptr<Driver> driverFor(const std::string& database) const;

    std::shared_ptr<Driver> driver_;
    std::shared_ptr<Driver> connectedDriver_;
    std::unique_ptr<DriverConnection> connection_;
    std::optional<OracleError> logonWarning_;
    std::string logonNotice_;
    std::string auditSessionId_;
    std::atomic<uint64_t> generation_{0};
    mutable std::mutex connectionMutex_;  // guards connection_ against breakExecution from another thread
};

}  // namespace tvx::oracle
