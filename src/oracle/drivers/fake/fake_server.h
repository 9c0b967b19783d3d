// The scripted test server: a Driver whose every answer a test sets up beforehand, and which
// logs every call it gets, so a test can check the exact SQL texts, bound values and calls the
// program makes.
//
//     auto server = std::make_shared<FakeServer>("FAKE");
//     server->addUser("SCOTT", "TIGER");
//     server->on("SELECT ename FROM emp").returns({{"ENAME", DataKind::String}}, {{"SMITH"}});
//     server->onPattern(R"(DELETE FROM t.*)").completes(9, 3);
//     server->on("SELECT x FROM y").fails(904, "ORA-00904: \"X\": invalid identifier", 7);
//     ... run the code under test with a Session on `server` (Session::setDriver) ...
//     EXPECT_EQ(server->executedSql(), (std::vector<std::string>{"SELECT ename FROM emp"}));
//
// Statements. Each executed statement is matched, with trailing blanks and line breaks removed,
// against the rules, the newest first, so a test can override an earlier rule. A statement no
// rule matches fails with ORA-00900 "invalid SQL statement (no rule for: <sql>)": never a silent
// empty result. See fake_rule.h for what a rule can answer.
//
// Logon. With no users added any user name and password log on; once a user is added, logons
// are checked as the server does (ORA-01005, ORA-01017, ORA-28000 locked, ORA-28001 expired).
// User names compare without regard to case unless double-quoted; passwords compare without
// regard to case (as on a 10g server) unless setCaseSensitivePasswords(true). An empty database
// name means this server (the default database); any other name it does not serve gives ORA-12154.
//
// The session. DBMS_OUTPUT lines that a rule puts are kept only on a session that has enabled
// DBMS_OUTPUT, as on the server. Each session has its own audit session id (100 + its number)
// unless setAuditSessionId fixes one for all.
//
// Breaks. A rule's delay() makes a statement wait (delayPerFetch() its fetches); breakExecution
// on that session, from another thread, ends the wait at once with ORA-01013. A break while no
// call runs is ignored, as a late one is on the server, so a test first waits with
// waitUntilDelaying() until the call is inside its delay, then breaks.
//
// Threads. calls(), breakExecution and waitUntilDelaying may be used from any thread while a call
// runs. Set rules up while no statement that could match them runs. The LOB content of a table
// is shared by every session without a lock: do not write a LOB on one thread while another reads it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "oracle/driver.h"
#include "oracle/drivers/fake/fake_rule.h"

namespace tvx::oracle::fake {

namespace detail {
struct ServerState;
}

// One call the server got.
//   what: "logon", "logon_change_password", "logoff", "execute", "fetch", "commit", "rollback",
//         "break", "version_banner", "audit_session_id", "change_password", "create_lob",
//         "enable_dbms_output", "get_dbms_output_line".
struct Call {
    std::string what;
    std::string sql;                  // execute: the text as given; fetch: the query's text
    std::vector<BindVariable> binds;  // execute: the variables as bound, before OUT values
    std::string user;                 // the session's user; logon and change_password: the user given
    int session = 0;                  // 1-based number of the session; 0 for a refused logon
    std::string password;             // logon: the password given; change_password: the old one
    std::string newPassword;          // change_password, logon_change_password
    std::string database;             // logon: the database given
    ConnectMode mode = ConnectMode::Normal;
    long long number = 0;             // fetch: rows asked for; enable_dbms_output: buffer size
};

class FakeServer : public Driver {
public:
    // Serves the database `database` (compared without regard to case).
    explicit FakeServer(std::string database = "FAKE");
    ~FakeServer() override;
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    std::string name() const override { return "fake"; }
    bool serves(const std::string& database) const override;
    LogonResult logOn(const LogonRequest& request) override;
    LogonResult logOnChangingPassword(const LogonRequest& request, const std::string& newPassword) override;
    std::vector<std::string> serviceNames() const override;

    // --- Users and logon
    void addUser(const std::string& user, const std::string& password);
    void lockUser(const std::string& user);
    // The user's next logon fails with ORA-28001 until the password is changed.
    void expirePassword(const std::string& user);
    // The user's current password; nullopt for an unknown user.
    std::optional<std::string> password(const std::string& user) const;
    void setCaseSensitivePasswords(bool on);
    // The next logon (of either kind) fails with this error.
    void failNextLogon(OracleError error) { failNext("logon", std::move(error)); }
    // Every later successful logon reports this warning (ORA-28002, ORA-28011).
    void warnOnLogon(OracleError error);
    void clearLogonWarning();
    // Default: "Oracle Database 10g Enterprise Edition Release 10.2.0.4.0 - Production".
    void setBanner(std::string banner);
    void setAuditSessionId(std::string id);

    // --- Statements
    // Statements whose text, without trailing blanks, is exactly `sql`.
    FakeRule& on(const std::string& sql);
    // Statements that the regular expression (ECMAScript, ignoring case) matches as a whole.
    // Note: "." does not match line breaks; use [\s\S] for statements of several lines.
    FakeRule& onPattern(const std::string& regex);
    // Every statement (a fallback, when added first).
    FakeRule& onAny();
    void clearRules();
    // Checks, as the server does, that the bind variables match the names the text uses
    // (":name" outside quotes and comments; not for CREATE, ALTER and DROP texts): a name not
    // bound fails with ORA-01008, a variable the text does not use with ORA-01036. Off by default.
    void setStrictBinds(bool on);

    // --- Failures
    // The next call of kind `what` (a Call::what, e.g. "commit", "fetch", "change_password") on
    // any session fails with this error. Several queue up in order.
    void failNext(const std::string& what, OracleError error);
    // Drops every open session: its next call fails with ORA-03113, later ones with ORA-03114;
    // a call waiting in a delay ends at once with ORA-03113.
    void disconnectAll();

    // --- Breaks
    // Waits until some call is inside a delay (so a break will reach it). False on timeout.
    bool waitUntilDelaying(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    int delayingCalls() const;

    // --- The log
    std::vector<Call> calls() const;
    std::vector<Call> calls(const std::string& what) const;
    // The SQL texts of the "execute" calls, as given.
    std::vector<std::string> executedSql() const;
    void clearCalls();
    // Off: nothing is logged (for benchmarks running very many statements).
    void setCallLogging(bool on);
    // Sessions logged on and not yet logged off or destroyed.
    int openSessions() const;

private:
    LogonResult logIn(const LogonRequest& request, const std::string* newPassword);

    std::shared_ptr<detail::ServerState> state_;
};

// Puts a driver into the process-wide driver registry for as long as this object lives, so code
// that finds its driver by database name (a Session without setDriver) reaches the server.
class ScopedRegistration {
public:
    explicit ScopedRegistration(std::shared_ptr<Driver> driver);
    ~ScopedRegistration();
    ScopedRegistration(const ScopedRegistration&) = delete;
    ScopedRegistration& operator=(const ScopedRegistration&) = delete;

private:
    std::shared_ptr<Driver> driver_;
};

}  // namespace tvx::oracle::fake
