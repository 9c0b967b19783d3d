// A session on an Oracle server through the client library.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "oracle/driver.h"
#include "oracle/drivers/oci/oci_core.h"

namespace tvx::oracle::oci {

// The statements this driver runs on its own behalf; the stand-in client of the tests answers them.
inline constexpr const char* kEnableDbmsOutputSql = "BEGIN DBMS_OUTPUT.ENABLE(:BUFFER_SIZE); END;";
inline constexpr const char* kGetDbmsOutputSql = "BEGIN DBMS_OUTPUT.GET_LINES(:LINES, :NUMLINES); END;";
inline constexpr const char* kAuditSessionIdSql = "SELECT TO_CHAR(USERENV('SESSIONID')) FROM DUAL";
// DBMS_OUTPUT lines fetched per round trip, and the longest line PL/SQL can put.
inline constexpr size_t kDbmsOutputBatch = 128;
inline constexpr size_t kDbmsOutputLineBytes = 32767;

// Opens a session: environment (threaded, AL32UTF8), server attach, session begin. With
// `newPassword` an expired password (ORA-28001) is changed on the way.
LogonResult openSession(std::shared_ptr<const OciLibrary> library, const LogonRequest& request,
                        const std::string* newPassword);

class OciConnection : public DriverConnection {
public:
    explicit OciConnection(std::shared_ptr<SessionCore> core) : core_(std::move(core)) {}
    ~OciConnection() override;

    std::unique_ptr<DriverStatement> newStatement() override;
    void commit() override;
    void rollback() override;
    void breakExecution() override;
    void logOff() override;
    std::string versionBanner() override;
    std::string serverRelease() override;
    std::string auditSessionId() override;
    void changePassword(const std::string& user, const std::string& oldPassword,
                        const std::string& newPassword) override;
    std::shared_ptr<LobLocator> createLob(LobKind kind) override;
    void enableDbmsOutput(int bufferSize) override;
    bool getDbmsOutputLine(std::string& line) override;
    bool alive() const override;

private:
    void fetchDbmsOutputBatch();

    std::shared_ptr<SessionCore> core_;
    std::deque<std::string> dbmsOutput_;
    bool dbmsOutputDrained_ = false;  // the last batch was the last one for now
    std::vector<char> dbmsOutputBuffer_;
    std::string release_;  // read once: it does not change during a session
};

// "19.3.0.0.0" from the number OCIServerRelease2 gives (its layout changed with release 18).
std::string releaseText(ub4 version);

}  // namespace tvx::oracle::oci
