// The stand-in client library: the statement cache (OCIStmtPrepare2 finds a statement released
// before by its key or text, so the server need not parse it again) and cursors that a DDL made
// stale.
#include <algorithm>

#include "standin_handles.h"

namespace standin {
namespace {

std::atomic<uint64_t> generation{0};

}  // namespace

StmtH* takeCachedStatement(SvcH* svc, const std::string& key)
{
    auto it = std::find_if(svc->cache.begin(), svc->cache.end(), [&](StmtH* s) { return s->cacheKey == key; });
    if (it == svc->cache.end()) return nullptr;
    StmtH* s = *it;
    svc->cache.erase(it);
    s->fromCache = true;
    return s;
}

bool keepCachedStatement(StmtH* s)
{
    SvcH* svc = s->svc;
    if (!svc || svc->stmtCacheSize == 0 || !svc->connection) return false;
    // What the server held for the open cursor goes; the parsed statement stays.
    s->statement.reset();
    s->cursorOpen = false;
    s->binds.clear();
    s->defines.clear();
    s->prefetched.reset(0);
    svc->cache.push_front(s);
    while (svc->cache.size() > svc->stmtCacheSize) {
        release(svc->cache.back());
        svc->cache.pop_back();
    }
    return true;
}

void dropStatementCache(SvcH* svc)
{
    for (StmtH* s : svc->cache) release(s);
    svc->cache.clear();
}

uint64_t schemaGeneration() { return generation; }

void noteSchemaChange() { ++generation; }

}  // namespace standin
