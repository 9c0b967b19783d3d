// The state the scripted test server shares with its sessions (internal to the fake driver).
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "oracle/drivers/fake/fake_rule.h"
#include "oracle/drivers/fake/fake_server.h"

namespace tvx::oracle::fake::detail {

struct SessionState {
    int id = 0;
    std::string user;
    bool open = true;
    bool dropped = false;          // disconnectAll: the next call reports the lost connection
    bool busy = false;             // inside execute or fetch
    bool breakRequested = false;
    bool dbmsOutputEnabled = false;
    std::deque<std::string> dbmsOutput;
};

struct UserAccount {
    std::string password;
    bool locked = false;
    bool expired = false;
};

// Everything below is guarded by `mutex`.
struct ServerState {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;

    std::string database;
    std::string banner = "Oracle Database 10g Enterprise Edition Release 10.2.0.4.0 - Production";
    std::optional<std::string> auditSessionId;
    std::map<std::string, UserAccount> users;   // by normalised name
    bool caseSensitivePasswords = false;
    std::optional<OracleError> logonWarning;
    std::map<std::string, std::deque<OracleError>> failures;
    std::vector<std::shared_ptr<FakeRule>> rules;
    bool strictBinds = false;
    std::vector<Call> calls;
    bool logging = true;
    int sessionsOpened = 0;
    std::vector<std::weak_ptr<SessionState>> sessions;
    int delaying = 0;

    // The account of a user name as the server keys it (upper-cased unless double-quoted); null
    // when unknown.
    UserAccount* findUser(const std::string& name);
    bool passwordMatches(const UserAccount& account, const std::string& given) const;

    void log(Call call);
    void log(const std::string& what, const SessionState& session);
    // Throws the failure queued for `what`, if any.
    void throwQueuedFailure(const std::string& what);
    // Throws ORA-03114 / ORA-03113 when the session cannot take a call.
    void checkUsable(SessionState& session);
    // The newest rule that matches, or null.
    std::shared_ptr<FakeRule> findRule(const std::string& trimmedSql) const;
    // Waits `duration`, ending early with ORA-01013 on a break (ORA-03113 when dropped).
    void pause(std::unique_lock<std::mutex>& lock, SessionState& session, FakeDuration duration);
};

// Marks a session busy for the length of a call, so a break can reach it. Must be created while
// `lock` is held; relocks if the call left it unlocked.
class BusyScope {
public:
    BusyScope(std::unique_lock<std::mutex>& lock, SessionState& session);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    std::unique_lock<std::mutex>& lock_;
    SessionState& session_;
};

std::unique_ptr<DriverConnection> openConnection(std::shared_ptr<ServerState> server,
                                                 std::shared_ptr<SessionState> session);

// A user name as the server stores it: upper-cased unless it is double-quoted.
std::string normalUserName(const std::string& name);
// The text without enclosing double quotes.
std::string unquoted(const std::string& text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// The bind variable names a statement text uses, upper-cased, each once, in order.
std::vector<std::string> bindNamesOf(const std::string& sql);
// Whether the text is DDL (CREATE, ALTER, DROP), whose body the server does not bind.
bool isDdl(const std::string& sql);

}  // namespace tvx::oracle::fake::detail
