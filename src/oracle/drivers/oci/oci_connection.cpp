#include "oracle/drivers/oci/oci_connection.h"

#include <cstring>

#include "oracle/drivers/oci/oci_lob.h"
#include "oracle/drivers/oci/oci_statement.h"
#include "oracle/drivers/oci/oci_text.h"

namespace tvx::oracle::oci {
namespace {

// Statements the session keeps parsed: a script runs the same few texts over and over.
constexpr ub4 kStatementCacheSize = 50;

ub4 sessionMode(ConnectMode mode)
{
    switch (mode) {
    case ConnectMode::SysDba: return kSysDba;
    case ConnectMode::SysOper: return kSysOper;
    default: return kDefault;
    }
}

ub4 passwordChangeMode(ConnectMode mode)
{
    switch (mode) {
    case ConnectMode::SysDba: return kAuth | kCpwSysDba;
    case ConnectMode::SysOper: return kAuth | kCpwSysOper;
    default: return kAuth;
    }
}

void* allocHandle(SessionCore& core, ub4 type)
{
    void* handle = nullptr;
    if (core.api.handleAlloc(core.env, &handle, type, 0, nullptr) != kSuccess || !handle)
        throw OracleError(0, "The Oracle client could not allocate a handle (type " + std::to_string(type) + ")");
    return handle;
}

void createEnvironment(SessionCore& core)
{
    sword status = core.api.envNlsCreate(&core.env, kThreaded | kObject, nullptr, nullptr, nullptr, nullptr, 0,
                                         nullptr, kAl32Utf8, kAl32Utf8);
    if (status == kSuccess || status == kSuccessWithInfo)
        return;
    std::string reason = "status " + std::to_string(status);
    if (core.env) {
        char buffer[1024] = {};
        sb4 code = 0;
        if (core.api.errorGet(core.env, 1, nullptr, &code, buffer, sizeof buffer, kHtypeEnv) == kSuccess)
            reason = trimmedRight(std::string_view(buffer, strnlen(buffer, sizeof buffer)));
        core.api.handleFree(core.env, kHtypeEnv);
        core.env = nullptr;
    }
    throw OracleError(0, "The Oracle client could not create its environment (" + reason +
                             "); check ORACLE_HOME, TNS_ADMIN and NLS_LANG");
}

void setText(SessionCore& core, void* handle, ub4 type, const std::string& text, ub4 attr)
{
    core.check(core.api.attrSet(handle, type, const_cast<char*>(text.data()), static_cast<ub4>(text.size()), attr,
                                core.err));
}

// Attaches to the server and prepares the service context and session handles.
void attach(SessionCore& core, const LogonRequest& request)
{
    createEnvironment(core);
    core.err = allocHandle(core, kHtypeError);
    core.breakErr = allocHandle(core, kHtypeError);
    core.server = allocHandle(core, kHtypeServer);
    core.svc = allocHandle(core, kHtypeSvcCtx);
    core.session = allocHandle(core, kHtypeSession);
    const std::string& db = request.database;
    core.check(core.api.serverAttach(core.server, core.err, db.c_str(), static_cast<sb4>(db.size()), kDefault));
    core.attached = true;
    core.check(core.api.attrSet(core.svc, kHtypeSvcCtx, core.server, 0, kAttrServer, core.err));
    setText(core, core.session, kHtypeSession, request.username, kAttrUsername);
    setText(core, core.session, kHtypeSession, request.password, kAttrPassword);
    core.check(core.api.attrSet(core.svc, kHtypeSvcCtx, core.session, 0, kAttrSession, core.err));
}

// "/ AS SYSDBA": no user and no password means operating-system authentication.
ub4 credentials(const LogonRequest& request)
{
    return request.username.empty() && request.password.empty() ? kCredExt : kCredRdbms;
}

sword sessionBeginWithCache(SessionCore& core, const LogonRequest& request)
{
    return core.api.sessionBegin(core.svc, core.err, core.session, credentials(request),
                                 sessionMode(request.mode) | kStmtCache);
}

// The session a password change creates has no statement cache (the call has no mode for one):
// it ends at once and begins again, with the cache, under the new password.
sword changeExpiredPassword(SessionCore& core, const LogonRequest& request, const std::string& newPassword)
{
    const std::string& u = request.username;
    const std::string& o = request.password;
    core.check(core.api.passwordChange(core.svc, core.err, u.data(), static_cast<ub4>(u.size()), o.data(),
                                       static_cast<ub4>(o.size()), newPassword.data(),
                                       static_cast<ub4>(newPassword.size()), passwordChangeMode(request.mode)));
    core.check(core.api.sessionEnd(core.svc, core.err, core.session, kDefault));
    setText(core, core.session, kHtypeSession, newPassword, kAttrPassword);
    return sessionBeginWithCache(core, request);
}

std::optional<OracleError> beginSession(SessionCore& core, const LogonRequest& request, const std::string* newPassword)
{
    sword status = sessionBeginWithCache(core, request);
    if (status == kError && newPassword) {
        OracleError error = core.lastError(status);
        if (error.code() != kOraPasswordExpired)
            throw error;
        status = changeExpiredPassword(core, request, *newPassword);
    }
    core.check(status);
    core.sessionBegun = true;
    std::optional<OracleError> warning;
    if (status == kSuccessWithInfo)
        warning = core.lastError(status);
    ub4 cacheSize = kStatementCacheSize;  // a client that refuses keeps its default size: no reason to fail
    core.api.attrSet(core.svc, kHtypeSvcCtx, &cacheSize, 0, kAttrStmtCacheSize, core.err);
    return warning;
}

}  // namespace

LogonResult openSession(std::shared_ptr<const OciLibrary> library, const LogonRequest& request,
                        const std::string* newPassword)
{
    auto core = std::make_shared<SessionCore>(std::move(library));
    LogonResult result;
    {
        BusyScope busy(*core);
        attach(*core, request);
        result.warning = beginSession(*core, request, newPassword);
    }
    result.connection = std::make_unique<OciConnection>(std::move(core));
    return result;
}

OciConnection::~OciConnection()
{
    core_->close();
}

std::unique_ptr<DriverStatement> OciConnection::newStatement()
{
    return std::make_unique<OciStatement>(core_);
}

void OciConnection::commit()
{
    core_->requireUsable();
    BusyScope busy(*core_);
    core_->check(core_->api.transCommit(core_->svc, core_->err, kDefault));
}

void OciConnection::rollback()
{
    core_->requireUsable();
    BusyScope busy(*core_);
    core_->check(core_->api.transRollback(core_->svc, core_->err, kDefault));
}

// OCIReset is left out on purpose: the OCI guide allows it only in non-blocking mode, and this
// driver's calls block; the interrupted call itself returns ORA-01013.
void OciConnection::breakExecution()
{
    std::lock_guard lock(core_->handleMutex);
    if (core_->usable() && core_->busy > 0)
        core_->api.breakCall(core_->svc, core_->breakErr);
}

void OciConnection::logOff()
{
    core_->close();
}

bool OciConnection::alive() const
{
    return core_->usable() && !core_->lost;
}

std::string OciConnection::versionBanner()
{
    core_->requireUsable();
    char buffer[1024] = {};
    BusyScope busy(*core_);
    core_->check(core_->api.serverVersion(core_->svc, core_->err, buffer, sizeof buffer, kHtypeSvcCtx));
    return trimmedRight(std::string_view(buffer, strnlen(buffer, sizeof buffer)));
}

std::string releaseText(ub4 v)
{
    ub4 major = v >> 24 & 0xFF;
    ub4 parts[5] = {major, v >> 20 & 0xF, v >> 12 & 0xFF, v >> 8 & 0xF, v & 0xFF};
    if (major >= 18) {
        parts[1] = v >> 16 & 0xFF;
        parts[2] = v >> 12 & 0xF;
        parts[3] = v >> 4 & 0xFF;
        parts[4] = v & 0xF;
    }
    std::string text = std::to_string(parts[0]);
    for (int i = 1; i < 5; ++i)
        text.append(".").append(std::to_string(parts[i]));
    return text;
}

std::string OciConnection::serverRelease()
{
    if (!release_.empty())
        return release_;
    core_->requireUsable();
    char banner[1024] = {};
    ub4 version = 0;
    {
        BusyScope busy(*core_);
        const OciApi& api = core_->api;
        core_->check(api.serverRelease2
                         ? api.serverRelease2(core_->svc, core_->err, banner, sizeof banner, kHtypeSvcCtx, &version,
                                              kDefault)
                         : api.serverRelease(core_->svc, core_->err, banner, sizeof banner, kHtypeSvcCtx, &version));
    }
    release_ = releaseText(version);
    return release_;
}

std::string OciConnection::auditSessionId()
{
    OciStatement statement(core_);
    std::vector<BindVariable> none;
    statement.execute(kAuditSessionIdSql, none);
    RowStore rows;
    rows.reset(1);
    if (statement.fetch(rows, 1) == 0 || rows.isNull(0, 0))
        return {};
    return std::string(rows.text(0, 0));
}

void OciConnection::changePassword(const std::string& user, const std::string& oldPassword,
                                   const std::string& newPassword)
{
    core_->requireUsable();
    BusyScope busy(*core_);
    core_->check(core_->api.passwordChange(core_->svc, core_->err, user.data(), static_cast<ub4>(user.size()),
                                           oldPassword.data(), static_cast<ub4>(oldPassword.size()),
                                           newPassword.data(), static_cast<ub4>(newPassword.size()), kDefault));
}

std::shared_ptr<LobLocator> OciConnection::createLob(LobKind kind)
{
    core_->requireUsable();
    return OciLob::allocate(core_, kind == LobKind::Clob ? kSqltClob : kSqltBlob, kFormImplicit);
}

void OciConnection::enableDbmsOutput(int bufferSize)
{
    std::vector<BindVariable> binds(1);
    binds[0].name = "BUFFER_SIZE";
    binds[0].type = otInteger;
    binds[0].value = bufferSize > 0 ? Value::integer(bufferSize) : Value::null();
    OciStatement(core_).execute(kEnableDbmsOutputSql, binds);
    dbmsOutput_.clear();
    dbmsOutputDrained_ = false;
}

bool OciConnection::getDbmsOutputLine(std::string& line)
{
    if (dbmsOutput_.empty() && !dbmsOutputDrained_)
        fetchDbmsOutputBatch();
    if (dbmsOutput_.empty()) {
        dbmsOutputDrained_ = false;  // the next statement may put more
        return false;
    }
    line = std::move(dbmsOutput_.front());
    dbmsOutput_.pop_front();
    return true;
}

}  // namespace tvx::oracle::oci
