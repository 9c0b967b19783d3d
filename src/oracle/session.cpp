#include "oracle/session.h"

#include "oracle/connect_string.h"
#include "oracle/driver_registry.h"

namespace tvx::oracle {
namespace {

bool hasModeSuffix(std::string s)
{
    for (char& c : s) {
        if (c == '\t') c = ' ';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s.find(" AS ") != std::string::npos;
}

}  // namespace

Session::~Session()
{
    try {
        logOff();
    } catch (...) {
        // nothing can be reported from a destructor
    }
}

std::shared_ptr<Driver> Session::driverFor(const std::string& database) const
{
    if (driver_)
        return driver_;
    return DriverRegistry::instance().find(database);
}

LogonRequest Session::prepareLogon()
{
    // A user name holding a whole connect string is split first.
    if (LogonUsername.find_first_of("/@") != std::string::npos || hasModeSuffix(LogonUsername)) {
        ConnectString cs = splitConnectString(LogonUsername);
        LogonUsername = cs.username;
        if (!cs.password.empty()) LogonPassword = cs.password;
        if (!cs.database.empty()) LogonDatabase = cs.database;
        if (!cs.modeText.empty()) ConnectAs = cs.mode;
    }
    logOff();
    return LogonRequest{LogonUsername, LogonPassword, LogonDatabase, ConnectAs};
}

void Session::finishLogon(LogonResult result)
{
    {
        std::lock_guard lock(connectionMutex_);
        connection_ = std::move(result.connection);
        ++generation_;
    }
    logonWarning_ = std::move(result.warning);
    logonNotice_ = std::move(result.notice);
    auditSessionId_.clear();
    if (AfterLogOn)
        AfterLogOn(*this);
}

void Session::logOn()
{
    LogonRequest request = prepareLogon();
    auto driver = driverFor(request.database);
    if (!driver)
        throw OracleError::ora(12154, "TNS:could not resolve the connect identifier specified (no driver serves database \"" +
                                          request.database + "\"; this build serves only SANDBOX and SANDBOX:<name>)");
    LogonResult result = driver->logOn(request);
    connectedDriver_ = driver;
    finishLogon(std::move(result));
}

void Session::logOnChangingPassword(const std::string& newPassword)
{
    LogonRequest request = prepareLogon();
    auto driver = driverFor(request.database);
    if (!driver)
        throw OracleError::ora(12154, "TNS:could not resolve the connect identifier specified");
    LogonResult result = driver->logOnChangingPassword(request, newPassword);
    LogonPassword = newPassword;
    connectedDriver_ = driver;
    finishLogon(std::move(result));
}

void Session::logOff()
{
    std::unique_ptr<DriverConnection> old;
    {
        std::lock_guard lock(connectionMutex_);
        old = std::move(connection_);
        if (old) ++generation_;
    }
    logonWarning_.reset();
    auditSessionId_.clear();
    connectedDriver_.reset();
    if (old)
        old->logOff();
}

bool Session::connected() const
{
    std::lock_guard lock(connectionMutex_);
    return connection_ != nullptr && connection_->alive();
}

DriverConnection& Session::connection()
{
    std::lock_guard lock(connectionMutex_);
    if (!connection_)
        throw OracleError::ora(kOraNotConnected, "not connected to ORACLE", -1);
    return *connection_;
}

void Session::commit() { connection().commit(); }
void Session::rollback() { connection().rollback(); }

void Session::breakExecution()
{
    std::lock_guard lock(connectionMutex_);
    if (connection_)
        connection_->breakExecution();
}

std::string Session::versionBanner() { return connection().versionBanner(); }
std::string Session::serverRelease() { return connection().serverRelease(); }

std::string Session::auditSessionId()
{
    if (auditSessionId_.empty())
        auditSessionId_ = connection().auditSessionId();
    return auditSessionId_;
}

void Session::changePassword(const std::string& newPassword)
{
    connection().changePassword(LogonUsername, LogonPassword, newPassword);
    LogonPassword = newPassword;
}

void Session::changePassword(const std::string& user, const std::string& oldPassword, const std::string& newPassword)
{
    connection().changePassword(user, oldPassword, newPassword);
}

std::shared_ptr<LobLocator> Session::createLob(LobKind kind) { return connection().createLob(kind); }
void Session::enableDbmsOutput(int bufferSize) { connection().enableDbmsOutput(bufferSize); }
bool Session::getDbmsOutputLine(std::string& line) { return connection().getDbmsOutputLine(line); }

}  // namespace tvx::oracle
