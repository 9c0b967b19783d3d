// The interface a database driver implements. The access layer (Session, Query) is the only
// user of it; a driver is the only place that knows its database.
//
// Threads: a connection is used by one thread at a time, except breakExecution, which may be
// called from any thread while another thread is inside execute or fetch.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "oracle/lob_locator.h"
#include "oracle/oracle_error.h"
#include "oracle/row_store.h"
#include "oracle/value.h"

namespace tvx::oracle {

enum class ConnectMode { Normal, SysDba, SysOper };

struct LogonRequest {
    std::string username;
    std::string password;
    std::string database;
    ConnectMode mode = ConnectMode::Normal;
};

// A bind variable handed to execute. `name` is upper-case, without the colon. `type` is one of
// BindType. For LOB types `lob` carries the locator (the driver may make it point elsewhere:
// an OUT LOB). The driver writes OUT values of non-LOB variables back into `value`.
struct BindVariable {
    std::string name;
    int type = otString;
    Value value;
    std::shared_ptr<LobLocator> lob;
};

struct StatementResult {
    int functionCode = 0;          // Oracle SQL function code (1 CREATE TABLE, 3 INSERT, 4 SELECT ...)
    long long rowsProcessed = 0;   // rows inserted, updated, deleted (for a query: set by the access layer)
    int warningFlags = 0;          // kWarningCompilationErrors: stored with compilation errors
    bool isQuery = false;          // true when the statement opened a cursor with rows to fetch
    std::vector<ColumnInfo> columns;
};

constexpr int kWarningCompilationErrors = 32;

// A statement may outlive its connection (a statement object kept across a reconnect): its
// destructor must then still be safe, releasing whatever of the connection it holds.
class DriverStatement {
public:
    virtual ~DriverStatement() = default;
    // Parses and runs `sql` with `binds`. Throws OracleError (with the parse offset when the
    // server gives one). For a query, rows are then read with fetch.
    virtual StatementResult execute(const std::string& sql, std::vector<BindVariable>& binds) = 0;
    // Appends up to maxRows rows of the open query to `rows` (already reset to the column
    // count). Returns the number appended; 0 means the end of the data.
    virtual size_t fetch(RowStore& rows, size_t maxRows) = 0;
    // Releases the cursor. Safe to call twice.
    virtual void close() = 0;
};

class DriverConnection {
public:
    virtual ~DriverConnection() = default;

    virtual std::unique_ptr<DriverStatement> newStatement() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // Asks the server to stop the call in progress; that call then fails with ORA-01013.
    virtual void breakExecution() = 0;
    virtual void logOff() = 0;
    // False once a call found the connection gone (ORA-03113, ORA-03114 ...): the session then
    // shows as disconnected.
    virtual bool alive() const { return true; }

    // The server's version banner, possibly several lines ("Oracle Database 10g ... Release 10.2.0.4.0 - Production").
    virtual std::string versionBanner() = 0;
    // The server's release number ("19.3.0.0.0"); empty when the driver cannot tell.
    virtual std::string serverRelease() { return {}; }
    // to_char(userenv('SESSIONID')) of this session.
    virtual std::string auditSessionId() = 0;
    // Changes the password of `user` (the logged-on user or, with the right, another).
    virtual void changePassword(const std::string& user, const std::string& oldPassword,
                                const std::string& newPassword) = 0;
    // A new, not yet initialised locator for a bind variable of this session.
    virtual std::shared_ptr<LobLocator> createLob(LobKind kind) = 0;

    virtual void enableDbmsOutput(int bufferSize) = 0;
    // One line of DBMS_OUTPUT; false (status not 0) when there is none.
    virtual bool getDbmsOutputLine(std::string& line) = 0;
};

struct LogonResult {
    std::unique_ptr<DriverConnection> connection;
    std::optional<OracleError> warning;  // ORA-28002 or ORA-28011: logged on, but warned
    std::string notice;                   // what the logon did besides, e.g. created the database
};

class Driver {
public:
    virtual ~Driver() = default;
    virtual std::string name() const = 0;
    // Whether this driver serves the given database name (as the user wrote it).
    virtual bool serves(const std::string& database) const = 0;
    // Throws OracleError: 1017 invalid username/password, 28000 locked, 28001 expired ...
    virtual LogonResult logOn(const LogonRequest& request) = 0;
    // Logs on with an expired password, changing it on the way (ORA-28001 path).
    virtual LogonResult logOnChangingPassword(const LogonRequest& request, const std::string& newPassword) = 0;
    // Net service names this driver knows, sorted, without duplicates.
    virtual std::vector<std::string> serviceNames() const { return {}; }
};

}  // namespace tvx::oracle
