// The stand-in client library: connections that go in the middle of a call, as a server process
// that dies or a cut network looks to the Oracle client (ORA-03113 for the call in progress,
// ORA-03114 for every later one, OCI_ATTR_SERVER_STATUS back to "not connected").
#include <cstdlib>

#include "standin_control.h"
#include "standin_handles.h"

namespace standin {
namespace {

std::mutex dropMutex;

std::optional<DropRule>& pendingRule()
{
    static std::optional<DropRule> rule = [] {
        std::optional<DropRule> r;
        const char* marker = std::getenv("TVX_STANDIN_DROP_ON");
        if (marker && *marker) {
            r = DropRule{marker};
            if (const char* after = std::getenv("TVX_STANDIN_DROP_AFTER_ROWS"))
                r->afterRows = std::strtoull(after, nullptr, 10);
        }
        return r;
    }();
    return rule;
}

}  // namespace

bool takeDropRule(const std::string& sql, DropRule& rule)
{
    std::lock_guard lock(dropMutex);
    auto& pending = pendingRule();
    if (!pending || sql.find(pending->marker) == std::string::npos)
        return false;
    rule = *pending;
    pending.reset();
    return true;
}

sword dropConnection(SvcH* svc, void* errhp, int code)
{
    if (svc->server)
        svc->server->dropped = true;
    return fail(errhp, code, code == 3113 ? "end-of-file on communication channel" : "connection lost");
}

sword requireConnected(SvcH* svc, void* errhp)
{
    if (svc->server && svc->server->dropped)
        return fail(errhp, 3114, "not connected to ORACLE");
    return kSuccess;
}

void noteConnectionState(SvcH* svc)
{
    if (svc->server && svc->connection && !svc->connection->alive())
        svc->server->dropped = true;
}

}  // namespace standin

using namespace standin;

extern "C" {

void tvxStandinDropOn(const char* marker, uint64_t afterRows, int code)
{
    std::lock_guard lock(dropMutex);
    if (marker)
        pendingRule() = DropRule{marker, afterRows, code};
    else
        pendingRule().reset();
}

}  // extern "C"
