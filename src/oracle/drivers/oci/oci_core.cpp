#include "oracle/drivers/oci/oci_core.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "oracle/drivers/oci/oci_text.h"

namespace tvx::oracle::oci {

bool isConnectionLostError(int code)
{
    static constexpr std::array codes = {22,   28,   31,    45,    378,   602,   603,   609,   1012,
                                         1041, 1043, 1089,  1092,  2396,  3113,  3114,  3122,  3135,
                                         12153, 12537, 12547, 12570, 12583, 27146, 28511, 56600};
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

SessionCore::~SessionCore() { close(); }

OracleError SessionCore::lastError(sword status, void* errHandle)
{
    if (status == kInvalidHandle)
        return OracleError(0, "OCI_INVALID_HANDLE: the Oracle client refused a handle of this session");
    char buffer[3072] = {};
    sb4 code = 0;
    void* handle = errHandle ? errHandle : err;
    if (!handle || api.errorGet(handle, 1, nullptr, &code, buffer, sizeof buffer, kHtypeError) != kSuccess)
        return OracleError(0, "The Oracle client reported an error without a message (status " +
                                  std::to_string(status) + ")");
    std::string text = trimmedRight(std::string_view(buffer, strnlen(buffer, sizeof buffer)));
    if (!isValidUtf8(text))
        text = repairedUtf8(text);
    return OracleError(code, text);
}

sword SessionCore::check(sword status)
{
    if (status != kError && status != kInvalidHandle)
        return status;
    OracleError error = lastError(status);
    noteFailure(error);
    throw error;
}

void SessionCore::noteFailure(const OracleError& error)
{
    if (isConnectionLostError(error.code())) {
        lost = true;
        return;
    }
    ub4 status = kServerNormal;
    if (attached && api.attrGet(server, kHtypeServer, &status, nullptr, kAttrServerStatus, err) == kSuccess &&
        status == kServerNotConnected)
        lost = true;
}

void SessionCore::requireUsable() const
{
    if (!usable() || lost)
        throw OracleError::ora(kOraNotConnected, "not connected to ORACLE");
}

void SessionCore::close()
{
    std::lock_guard lock(handleMutex);
    if (!env)
        return;
    // OCISessionEnd commits the open transaction; the program's rule is that work not committed
    // when a session ends is rolled back, so it is rolled back first. A lost connection cannot
    // end its session; the handles are freed all the same.
    if (sessionBegun && !lost) {
        api.transRollback(svc, err, kDefault);
        api.sessionEnd(svc, err, session, kDefault);
    }
    if (attached && !lost)
        api.serverDetach(server, err, kDefault);
    sessionBegun = attached = false;
    api.handleFree(env, kHtypeEnv);  // frees every handle made under it
    env = err = breakErr = server = svc = session = nullptr;
}

}  // namespace tvx::oracle::oci
