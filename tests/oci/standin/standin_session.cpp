// The stand-in client library: environment, handles, errors, logon, transactions and break.
// Logons and statements are answered by a tvx Driver (the scripted test server or a sandbox),
// imitating what the Oracle client returns for them.
#include <cctype>
#include <cstring>
#include <regex>

#include "oracle/drivers/sandbox/sandbox_driver.h"
#include "standin_control.h"
#include "standin_handles.h"

namespace standin {
namespace {

std::mutex driverMutex;
std::shared_ptr<Driver> chosenDriver;

ConnectMode modeOf(ub4 mode)
{
    if (mode & (kSysDba | kCpwSysDba)) return ConnectMode::SysDba;
    if (mode & (kSysOper | kCpwSysOper)) return ConnectMode::SysOper;
    return ConnectMode::Normal;
}

// The sandbox the default stand-in serves for a connect string: its letters and digits.
std::string sandboxFor(const std::string& dblink)
{
    std::string name;
    for (char c : dblink)
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name.empty() ? "SANDBOX" : "SANDBOX:" + name;
}

sword copyText(const std::string& text, char* buf, ub4 size)
{
    if (!buf || size == 0) return kError;
    size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buf, text.data(), n);
    buf[n] = 0;
    return kSuccess;
}

// The release number the server reports, from the last "N.N.N.N.N" of its banner ("Version
// 19.3.0.0.0" after "Release 19.0.0.0.0"), in the client's layout: from release 18 the update
// fields are wider (OCIServerRelease2 documentation).
ub4 releaseNumber(const std::string& banner)
{
    static const std::regex release("([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)");
    ub4 p[5] = {};
    for (std::sregex_iterator it(banner.begin(), banner.end(), release), end; it != end; ++it)
        for (int i = 0; i < 5; ++i) p[i] = static_cast<ub4>(std::stoul((*it)[i + 1].str()));
    if (p[0] >= 18) return p[0] << 24 | p[1] << 16 | p[2] << 12 | p[3] << 4 | p[4];
    return p[0] << 24 | p[1] << 20 | p[2] << 12 | p[3] << 8 | p[4];
}

}  // namespace

Counters& counters()
{
    static Counters c;
    return c;
}

EnvH::~EnvH()
{
    for (Handle* h : children)
        delete h;
}

void adopt(EnvH* env, Handle* handle)
{
    handle->env = env;
    std::lock_guard lock(env->mutex);
    env->children.insert(handle);
}

void release(Handle* handle)
{
    if (handle->env) {
        std::lock_guard lock(handle->env->mutex);
        handle->env->children.erase(handle);
    }
    delete handle;
}

EnvH* envOf(const void* parent)
{
    auto* h = static_cast<Handle*>(const_cast<void*>(parent));
    if (!h) return nullptr;
    return h->type == kHtypeEnv ? static_cast<EnvH*>(h) : h->env;
}

sword fail(void* errhp, const OracleError& error)
{
    if (auto* e = as<ErrorH>(errhp, kHtypeError)) {
        e->code = error.code();
        e->message = error.message();
    }
    return kError;
}

sword fail(void* errhp, int code, const std::string& text)
{
    return fail(errhp, OracleError::ora(code, text));
}

sword warn(void* errhp, const OracleError& warning)
{
    fail(errhp, warning);
    return kSuccessWithInfo;
}

std::shared_ptr<Driver> driverFor(const std::string&)
{
    std::lock_guard lock(driverMutex);
    if (!chosenDriver)
        chosenDriver = sandbox::makeSandboxDriver();
    return chosenDriver;
}

// A logon request from the handles, as the server gets it.
LogonRequest requestOf(SvcH* svc, ub4 mode)
{
    LogonRequest r;
    r.username = svc->session ? svc->session->user : "";
    r.password = svc->session ? svc->session->password : "";
    std::lock_guard lock(driverMutex);
    bool sandboxBehind = !chosenDriver || chosenDriver->name() == "sandbox";
    r.database = svc->server ? svc->server->dblink : "";
    if (sandboxBehind)
        r.database = sandboxFor(r.database);
    r.mode = modeOf(mode);
    return r;
}

}  // namespace standin

using namespace standin;

extern "C" {

void tvxStandinUseDriver(const std::shared_ptr<Driver>* driver)
{
    std::lock_guard lock(driverMutex);
    chosenDriver = driver ? *driver : nullptr;
}

void tvxStandinCounters(uint64_t* roundTrips, uint64_t* workNanos)
{
    *roundTrips = counters().roundTrips;
    *workNanos = counters().workNanos;
}

void tvxStandinResetCounters()
{
    counters().roundTrips = 0;
    counters().workNanos = 0;
    counters().parses = 0;
    counters().largestFetchBytes = 0;
}

void tvxStandinMoreCounters(uint64_t* parses, uint64_t* largestFetchBytes)
{
    *parses = counters().parses;
    *largestFetchBytes = counters().largestFetchBytes;
}

sword OCIEnvNlsCreate(void** envhpp, ub4, void*, void*, void*, void*, size_t, void**, ub2, ub2)
{
    *envhpp = new EnvH;
    return kSuccess;
}

void OCIClientVersion(sword* major, sword* minor, sword* update, sword* patch, sword* portUpdate)
{
    *major = kClientMajor;
    *minor = kClientMajor == 19 ? 0 : 2;
    *update = kClientMajor == 19 ? 0 : 4;
    *patch = *portUpdate = 0;
}

sword OCIHandleAlloc(const void* parent, void** hndlpp, ub4 type, size_t, void**)
{
    EnvH* env = as<EnvH>(parent, kHtypeEnv);
    if (!env) return kInvalidHandle;
    Handle* h = nullptr;
    switch (type) {
    case kHtypeError: h = new ErrorH; break;
    case kHtypeServer: h = new ServerH; break;
    case kHtypeSvcCtx: h = new SvcH; break;
    case kHtypeSession: h = new SessionH; break;
    case kHtypeStmt: h = new StmtH; break;  // a nested cursor's statement, filled by a fetch
    default: return kInvalidHandle;
    }
    adopt(env, h);
    *hndlpp = h;
    return kSuccess;
}

sword OCIHandleFree(void* hndlp, ub4 type)
{
    auto* h = static_cast<Handle*>(hndlp);
    if (!h || h->type != type) return kInvalidHandle;
    if (type == kHtypeEnv)
        delete static_cast<EnvH*>(h);
    else
        release(h);
    return kSuccess;
}

sword OCIErrorGet(void* hndlp, ub4 recordno, char*, sb4* errcodep, char* bufp, ub4 bufsiz, ub4 type)
{
    auto* e = as<ErrorH>(hndlp, type == kHtypeError ? kHtypeError : ~0u);
    if (!e || recordno != 1 || e->message.empty()) return kNoData;
    *errcodep = e->code;
    return copyText(e->message, bufp, bufsiz);
}

sword OCIServerAttach(void* srvhp, void* errhp, const char* dblink, sb4 len, ub4)
{
    auto* srv = as<ServerH>(srvhp, kHtypeServer);
    if (!srv || !as<ErrorH>(errhp, kHtypeError)) return kInvalidHandle;
    RoundTrip trip;
    srv->dblink.assign(dblink ? dblink : "", dblink ? static_cast<size_t>(len) : 0);
    return kSuccess;
}

sword OCIServerDetach(void* srvhp, void*, ub4)
{
    return as<ServerH>(srvhp, kHtypeServer) ? kSuccess : kInvalidHandle;
}

sword OCISessionBegin(void* svchp, void* errhp, void* usrhp, ub4, ub4 mode)
{
    auto* svc = as<SvcH>(svchp, kHtypeSvcCtx);
    if (!svc || !as<SessionH>(usrhp, kHtypeSession) || svc->session != usrhp) return kInvalidHandle;
    RoundTrip trip;
    try {
        LogonRequest request = requestOf(svc, mode);
        svc->driver = driverFor(request.database);
        LogonResult result = svc->driver->logOn(request);
        svc->connection = std::move(result.connection);
        svc->stmtCacheSize = mode & kStmtCacheMode ? kDefaultStmtCacheSize : 0;
        return result.warning ? warn(errhp, *result.warning) : kSuccess;
    } catch (const OracleError& e) {
        return fail(errhp, e);
    }
}

sword OCISessionEnd(void* svchp, void* errhp, void*, ub4)
{
    auto* svc = as<SvcH>(svchp, kHtypeSvcCtx);
    if (!svc) return kInvalidHandle;
    if (!svc->connection) return fail(errhp, 1012, "not logged on");
    RoundTrip trip;
    dropStatementCache(svc);
    try {
        svc->connection->logOff();
    } catch (const OracleError& e) {
        svc->connection.reset();
        return fail(errhp, e);
    }
    svc->connection.reset();
    return kSuccess;
}

sword OCIPasswordChange(void* svchp, void* errhp, const char* user, ub4 ul, const char* op, ub4 ol, const char* np,
                        ub4 nl, ub4 mode)
{
    auto* svc = as<SvcH>(svchp, kHtypeSvcCtx);
    if (!svc) return kInvalidHandle;
    RoundTrip trip;
    std::string u(user, ul), o(op, ol), n(np, nl);
    try {
        if (mode & kAuth) {
            LogonRequest request = requestOf(svc, mode);
            request.username = u;
            request.password = o;
            svc->driver = driverFor(request.database);
            svc->connection = svc->driver->logOnChangingPassword(request, n).connection;
        } else {
            if (!svc->connection) return fail(errhp, 1012, "not logged on");
            svc->connection->changePassword(u, o, n);
        }
        return kSuccess;
    } catch (const OracleError& e) {
        return fail(errhp, e);
    }
}

sword OCIBreak(void* hndlp, void*)
{
    auto* svc = as<SvcH>(hndlp, kHtypeSvcCtx);
    if (!svc) return kInvalidHandle;
    if (svc->connection)
        svc->connection->breakExecution();
    return kSuccess;
}

static sword serverRelease(void* hndlp, void* errhp, char* bufp, ub4 bufsz, ub4* versionp)
{
    auto* svc = as<SvcH>(hndlp, kHtypeSvcCtx);
    if (!svc) return kInvalidHandle;
    if (!svc->connection) return fail(errhp, 1012, "not logged on");
    if (sword lost = requireConnected(svc, errhp); lost != kSuccess) return lost;
    RoundTrip trip;
    try {
        std::string banner = svc->connection->versionBanner();
        *versionp = releaseNumber(banner);
        return copyText(banner, bufp, bufsz);
    } catch (const OracleError& e) {
        return fail(errhp, e);
    }
}

sword OCIServerVersion(void* hndlp, void* errhp, char* bufp, ub4 bufsz, ub1)
{
    ub4 release = 0;
    return serverRelease(hndlp, errhp, bufp, bufsz, &release);
}

sword OCIServerRelease2(void* hndlp, void* errhp, char* bufp, ub4 bufsz, ub1, ub4* versionp, ub4)
{
    return serverRelease(hndlp, errhp, bufp, bufsz, versionp);
}

sword OCIServerRelease(void* hndlp, void* errhp, char* bufp, ub4 bufsz, ub1, ub4* versionp)
{
    return serverRelease(hndlp, errhp, bufp, bufsz, versionp);
}

static sword transaction(void* svchp, void* errhp, bool commit)
{
    auto* svc = as<SvcH>(svchp, kHtypeSvcCtx);
    if (!svc) return kInvalidHandle;
    if (!svc->connection) return fail(errhp, 1012, "not logged on");
    if (sword lost = requireConnected(svc, errhp); lost != kSuccess) return lost;
    RoundTrip trip;
    try {
        commit ? svc->connection->commit() : svc->connection->rollback();
        return kSuccess;
    } catch (const OracleError& e) {
        noteConnectionState(svc);
        return fail(errhp, e);
    }
}

sword OCITransCommit(void* svchp, void* errhp, ub4) { return transaction(svchp, errhp, true); }
sword OCITransRollback(void* svchp, void* errhp, ub4) { return transaction(svchp, errhp, false); }

}  // extern "C"
