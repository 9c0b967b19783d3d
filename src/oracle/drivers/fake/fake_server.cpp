/*
 * Serves scripted Oracle sessions from one ServerState shared by the server and its connections
 * and guarded by its mutex. FakeServer's setters lock that mutex and change users, rules, queued
 * failures and flags. logIn checks the credentials, registers a session and opens a connection on
 * the same state. Rules are searched newest first. pause and BusyScope let a running statement be
 * delayed, broken or dropped while other threads wait on the condition variable.
 */
#include "oracle/drivers/fake/fake_server.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "oracle/driver_registry.h"
#include "oracle/drivers/fake/fake_state.h"

namespace tvx::oracle::fake {

// --- ServerState

namespace detail {

std::string unquoted(const std::string& text)
{
    // Only text with a double quote at both ends counts as quoted, and just those two quotes are
    // removed.
    bool quoted = text.size() >= 2 && text.front() == '"' && text.back() == '"';
    return quoted ? text.substr(1, text.size() - 2) : text;
}

std::string normalUserName(const std::string& name)
{
    std::string bare = unquoted(name);
    // Equal sizes mean the name was not quoted: scott becomes SCOTT, while "scott" stays scott.
    return bare.size() == name.size() ? upperCase(name) : bare;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // The four-iterator form of equal returns false when the lengths differ.
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}

UserAccount* ServerState::findUser(const std::string& name)
{
    auto it = users.find(normalUserName(name));
    return it == users.end() ? nullptr : &it->second;
}

bool ServerState::passwordMatches(const UserAccount& account, const std::string& given) const
{
    std::string bare = unquoted(given);
    // Quotes around the given password are removed before comparing; without case sensitivity,
    // "Tiger" matches tiger.
    return caseSensitivePasswords ? bare == account.password : equalsIgnoringCase(bare, account.password);
}

void ServerState::log(Call call)
{
    // While logging is off the call is dropped, not queued for later.
    if (logging)
        calls.push_back(std::move(call));
}

void ServerState::log(const std::string& what, const SessionState& session)
{
    Call call;
    call.what = what;
    call.user = session.user;
    call.session = session.id;
    log(std::move(call));
}

void ServerState::throwQueuedFailure(const std::string& what)
{
    // Failures queue per call name and are used first in, first out, one per call; an empty or
    // missing queue lets the call proceed.
    auto it = failures.find(what);
    if (it == failures.end() || it->second.empty())
        return;
    OracleError error = it->second.front();
    it->second.pop_front();
    throw error;
}

void ServerState::checkUsable(SessionState& session)
{
    if (!session.open)
        throw OracleError::ora(kOraNotConnected, "not connected to ORACLE");
    // A dropped session is closed here and reports 3113 once; later calls get the not-connected
    // error above.
    if (session.dropped) {
        session.open = false;
        throw OracleError::ora(3113, "end-of-file on communication channel");
    }
}

std::shared_ptr<FakeRule> ServerState::findRule(const std::string& trimmedSql) const
{
    // Walks from the newest rule back, so a rule added later overrides an earlier one that matches
    // the same text.
    for (auto it = rules.rbegin(); it != rules.rend(); ++it)
        if ((*it)->matches(trimmedSql))
            return *it;
    return nullptr;
}

void ServerState::pause(std::unique_lock<std::mutex>& lock, SessionState& session, FakeDuration duration)
{
    if (duration <= FakeDuration::zero())
        return;
    // Counting and notifying before waiting lets waitUntilDelaying observe that a call is now
    // delayed.
    ++delaying;
    changed.notify_all();
    bool interrupted =
        changed.wait_for(lock, duration, [&] { return session.breakRequested || session.dropped; });
    --delaying;
    if (!interrupted)
        return;
    // A drop is checked before a break, so a session both dropped and broken reports 3113.
    if (session.dropped) {
        session.open = false;
        throw OracleError::ora(3113, "end-of-file on communication channel");
    }
    throw OracleError::ora(kOraCancelled, "user requested cancel of current operation");
}

BusyScope::BusyScope(std::unique_lock<std::mutex>& lock, SessionState& session) : lock_(lock), session_(session)
{
    // Clears any break left from earlier, so only a break requested during this call interrupts
    // it.
    session_.busy = true;
    session_.breakRequested = false;
}

BusyScope::~BusyScope()
{
    // Relocks when the caller left the lock released, so the flags are always reset under the
    // mutex.
    if (!lock_.owns_lock())
        lock_.lock();
    session_.busy = false;
    session_.breakRequested = false;
}

}  // namespace detail

// --- FakeServer

FakeServer::FakeServer(std::string database) : state_(std::make_shared<detail::ServerState>())
{
    state_->database = std::move(database);
}

FakeServer::~FakeServer() = default;

bool FakeServer::serves(const std::string& database) const
{
    std::lock_guard lock(state_->mutex);
    // An empty database name is served by any server; otherwise names compare with a-z
    // upper-cased.
    return database.empty() || upperCase(database) == upperCase(state_->database);
}

std::vector<std::string> FakeServer::serviceNames() const
{
    std::lock_guard lock(state_->mutex);
    return {state_->database};
}

LogonResult FakeServer::logOn(const LogonRequest& request)
{
    return logIn(request, nullptr);
}

LogonResult FakeServer::logOnChangingPassword(const LogonRequest& request, const std::string& newPassword)
{
    return logIn(request, &newPassword);
}

LogonResult FakeServer::logIn(const LogonRequest& request, const std::string* newPassword)
{
    // serves takes the mutex itself, so the check runs before the lock below is taken.
    if (!serves(request.database))
        throw OracleError::ora(12154, "TNS:could not resolve the connect identifier specified");

    std::lock_guard lock(state_->mutex);
    Call call;
    call.what = newPassword ? "logon_change_password" : "logon";
    call.user = request.username;
    call.password = request.password;
    call.newPassword = newPassword ? *newPassword : std::string();
    call.database = request.database;
    call.mode = request.mode;
    // Checks run in order: queued failure, empty password, unknown user or wrong password, locked
    // account, then the password change or expiry. A failed logon is logged without a session id
    // and rethrown.
    try {
        state_->throwQueuedFailure("logon");
        // A server with no users accepts any name and password.
        if (!state_->users.empty()) {
            if (request.password.empty())
                throw OracleError::ora(1005, "null password given; logon denied");
            detail::UserAccount* user = state_->findUser(request.username);
            if (!user || !state_->passwordMatches(*user, request.password))
                throw OracleError::ora(kOraInvalidLogon, "invalid username/password; logon denied");
            if (user->locked)
                throw OracleError::ora(kOraAccountLocked, "the account is locked");
            if (newPassword) {
                // A new password that is empty after unquoting is refused before the account
                // changes.
                if (detail::unquoted(*newPassword).empty())
                    throw OracleError::ora(988, "missing or invalid password(s)");
                user->password = detail::unquoted(*newPassword);
                user->expired = false;
            } else if (user->expired) {
                throw OracleError::ora(kOraPasswordExpired, "the password has expired");
            }
        }
    } catch (const OracleError&) {
        state_->log(std::move(call));
        throw;
    }

    auto session = std::make_shared<detail::SessionState>();
    // Pre-incrementing gives ids starting at 1, and the id is recorded on the logged call.
    session->id = ++state_->sessionsOpened;
    session->user = request.username;
    // The list is read through weak.lock(), so it does not keep closed sessions alive.
    state_->sessions.push_back(session);
    call.session = session->id;
    state_->log(std::move(call));

    LogonResult result;
    result.connection = detail::openConnection(state_, session);
    result.warning = state_->logonWarning;
    return result;
}

void FakeServer::addUser(const std::string& user, const std::string& password)
{
    std::lock_guard lock(state_->mutex);
    // Stores the password unquoted under the normalized name and overwrites any account of that
    // name.
    state_->users[detail::normalUserName(user)] = detail::UserAccount{detail::unquoted(password)};
}

void FakeServer::lockUser(const std::string& user)
{
    std::lock_guard lock(state_->mutex);
    // at throws std::out_of_range for a user that was never added.
    state_->users.at(detail::normalUserName(user)).locked = true;
}

void FakeServer::expirePassword(const std::string& user)
{
    std::lock_guard lock(state_->mutex);
    state_->users.at(detail::normalUserName(user)).expired = true;
}

std::optional<std::string> FakeServer::password(const std::string& user) const
{
    std::lock_guard lock(state_->mutex);
    const detail::UserAccount* account = state_->findUser(user);
    if (!account)
        return std::nullopt;
    return account->password;
}

void FakeServer::setCaseSensitivePasswords(bool on)
{
    std::lock_guard lock(state_->mutex);
    state_->caseSensitivePasswords = on;
}

void FakeServer::warnOnLogon(OracleError error)
{
    std::lock_guard lock(state_->mutex);
    state_->logonWarning = std::move(error);
}

void FakeServer::clearLogonWarning()
{
    std::lock_guard lock(state_->mutex);
    state_->logonWarning.reset();
}

void FakeServer::setBanner(std::string banner)
{
    std::lock_guard lock(state_->mutex);
    state_->banner = std::move(banner);
}

void FakeServer::setAuditSessionId(std::string id)
{
    std::lock_guard lock(state_->mutex);
    state_->auditSessionId = std::move(id);
}

FakeRule& FakeServer::on(const std::string& sql)
{
    std::lock_guard lock(state_->mutex);
    // The rule lives behind a shared_ptr, so the returned reference stays valid when the vector
    // grows.
    return *state_->rules.emplace_back(std::make_shared<FakeRule>(FakeRule::Match::Exact, sql));
}

FakeRule& FakeServer::onPattern(const std::string& regex)
{
    // The rule is built before locking, so an invalid pattern throws without changing the rule
    // list.
    auto rule = std::make_shared<FakeRule>(FakeRule::Match::Pattern, regex);  // may throw std::regex_error
    std::lock_guard lock(state_->mutex);
    return *state_->rules.emplace_back(std::move(rule));
}

FakeRule& FakeServer::onAny()
{
    std::lock_guard lock(state_->mutex);
    return *state_->rules.emplace_back(std::make_shared<FakeRule>(FakeRule::Match::Any, std::string()));
}

void FakeServer::clearRules()
{
    std::lock_guard lock(state_->mutex);
    state_->rules.clear();
}

void FakeServer::setStrictBinds(bool on)
{
    std::lock_guard lock(state_->mutex);
    state_->strictBinds = on;
}

void FakeServer::failNext(const std::string& what, OracleError error)
{
    std::lock_guard lock(state_->mutex);
    state_->failures[what].push_back(std::move(error));
}

void FakeServer::disconnectAll()
{
    std::lock_guard lock(state_->mutex);
    for (const auto& weak : state_->sessions)
        if (auto session = weak.lock(); session && session->open)
            session->dropped = true;
    state_->changed.notify_all();
}

bool FakeServer::waitUntilDelaying(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(state_->mutex);
    // Returns false when no call started delaying within the timeout.
    return state_->changed.wait_for(lock, timeout, [&] { return state_->delaying > 0; });
}

int FakeServer::delayingCalls() const
{
    std::lock_guard lock(state_->mutex);
    return state_->delaying;
}

std::vector<Call> FakeServer::calls() const
{
    std::lock_guard lock(state_->mutex);
    return state_->calls;
}

std::vector<Call> FakeServer::calls(const std::string& what) const
{
    std::lock_guard lock(state_->mutex);
    std::vector<Call> out;
    // Keeps only the calls whose what equals the given name, in logged order.
    std::copy_if(state_->calls.begin(), state_->calls.end(), std::back_inserter(out),
                 [&](const Call& c) { return c.what == what; });
    return out;
}

std::vector<std::string> FakeServer::executedSql() const
{
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> out;
    for (const Call& c : state_->calls)
        if (c.what == "execute")
            out.push_back(c.sql);
    return out;
}

void FakeServer::clearCalls()
{
    std::lock_guard lock(state_->mutex);
    state_->calls.clear();
}

void FakeServer::setCallLogging(bool on)
{
    std::lock_guard lock(state_->mutex);
    state_->logging = on;
}

int FakeServer::openSessions() const
{
    std::lock_guard lock(state_->mutex);
    int n = 0;
    for (const auto& weak : state_->sessions)
        if (auto session = weak.lock(); session && session->open)
            ++n;
    return n;
}

ScopedRegistration::ScopedRegistration(std::shared_ptr<Driver> driver) : driver_(std::move(driver))
{
    // Registers the driver for this object's lifetime; the destructor removes it again.
    DriverRegistry::instance().add(driver_);
}

ScopedRegistration::~ScopedRegistration()
{
    DriverRegistry::instance().remove(driver_);
}

}  // namespace tvx::oracle::fake
