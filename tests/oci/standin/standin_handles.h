// The handles of the stand-in client library. Every handle starts with its OCI type number, so a
// call given the wrong kind of handle answers OCI_INVALID_HANDLE as the real library does.
#pragma once

#include <time.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "oracle/driver.h"
#include "oracle/drivers/oci/oci_api.h"

namespace standin {

using namespace tvx::oracle;
using namespace tvx::oracle::oci;

// The client release the stand-in plays: 19, or 11 (11.2) in the build that exports only the
// functions an 11.2 client has (no OCIBindByName2, OCIDefineByPos2, OCIServerRelease2).
#ifdef TVX_STANDIN_OLD_CLIENT
inline constexpr sword kClientMajor = 11;
#else
inline constexpr sword kClientMajor = 19;
#endif

struct Handle {
    explicit Handle(ub4 t) : type(t) {}
    virtual ~Handle() = default;
    ub4 type;
    struct EnvH* env = nullptr;
};

struct EnvH : Handle {
    EnvH() : Handle(kHtypeEnv) {}
    ~EnvH() override;
    std::mutex mutex;
    std::set<Handle*> children;  // freed with the environment
};

struct ErrorH : Handle {
    ErrorH() : Handle(kHtypeError) {}
    int code = 0;
    std::string message;
};

struct ServerH : Handle {
    ServerH() : Handle(kHtypeServer) {}
    std::string dblink;
    bool dropped = false;  // the connection went: OCI_ATTR_SERVER_STATUS says so, calls get ORA-03114
};

struct SessionH : Handle {
    SessionH() : Handle(kHtypeSession) {}
    std::string user;
    std::string password;
};

struct SvcH : Handle {
    SvcH() : Handle(kHtypeSvcCtx) {}
    ServerH* server = nullptr;
    SessionH* session = nullptr;
    std::shared_ptr<Driver> driver;
    std::unique_ptr<DriverConnection> connection;
    ub4 stmtCacheSize = 0;           // OCI_ATTR_STMTCACHESIZE: 0 = no statement cache
    std::list<struct StmtH*> cache;  // released statements, the most recent first
};

// The lengths array of a bind or define: 32-bit (the *2 functions) or 16-bit (the older ones).
struct Lengths {
    ub4* wide = nullptr;
    ub2* narrow = nullptr;
    explicit operator bool() const { return wide || narrow; }
    ub4 get(size_t i) const { return wide ? wide[i] : narrow[i]; }
    void set(size_t i, ub4 v)
    {
        if (wide) wide[i] = v;
        else if (narrow) narrow[i] = static_cast<ub2>(v > 0xFFFF ? 0xFFFF : v);
    }
};

struct BindH {
    std::string name;  // upper-case, without the colon
    void* valuep = nullptr;
    sb8 size = 0;
    ub2 dty = 0;
    sb2* ind = nullptr;
    Lengths alen;
    ub2* rcode = nullptr;
    ub4 maxarr = 0;
    ub4* curele = nullptr;
};

struct DefineH {
    void* valuep = nullptr;
    void** objects = nullptr;     // OCIDefineObject: an instance pointer per row ...
    void** objectInds = nullptr;  // ... and its null structure
    struct TypeH* tdo = nullptr;
    sb8 size = 0;
    ub2 dty = 0;
    sb2* ind = nullptr;
    Lengths rlen;
    ub2* rcode = nullptr;
    bool dynamic = false;  // OCI_DYNAMIC_FETCH: values go out in pieces through the callback
    void* context = nullptr;
    DefineCallbackFn callback = nullptr;
};

// A connection that goes in the middle of a statement: the first statement whose text holds
// `marker` loses it, a query at the fetch that would pass `afterRows` rows, anything else at
// execute, with the error `code`. Set by tvxStandinDropOn or by the environment variables
// TVX_STANDIN_DROP_ON / TVX_STANDIN_DROP_AFTER_ROWS (for runs of the console program).
struct DropRule {
    std::string marker;
    uint64_t afterRows = 0;
    int code = 3113;
};
struct StmtH : Handle {
    StmtH() : Handle(kHtypeStmt) {}
    SvcH* svc = nullptr;
    std::string sql;
    ub2 stmtType = 0;
    std::map<std::string, std::unique_ptr<BindH>> binds;
    std::map<ub4, std::unique_ptr<DefineH>> defines;
    std::unique_ptr<DriverStatement> statement;
    StatementResult result;
    RowStore local;        // rows the stand-in answers itself (the audit session id)
    size_t localNext = 0;
    bool cursorOpen = false;
    RowStore batch;
    ub4 rowsFetched = 0;
    ub8 rowCount = 0;
    std::optional<DropRule> drop;  // the connection goes while this query is fetched
    uint64_t rowsDelivered = 0;
    ub2 parseErrorOffset = 0;
    std::string cacheKey;          // the key it was prepared with, or its text
    bool parsed = false;           // the server knows this cursor ...
    uint64_t parsedAt = 0;         // ... as of this schema generation (a DDL makes a new one)
    bool fromCache = false;
    ub4 prefetchRows = 0;          // OCI_ATTR_PREFETCH_ROWS
    RowStore prefetched;           // rows that came with the execute
    size_t prefetchedNext = 0;
    bool exhausted = false;        // the server has no rows left for this cursor
};

// The client's statement cache of a service context (standin_cache.cpp): on when the session
// began in OCI_STMT_CACHE mode, 20 statements unless OCI_ATTR_STMTCACHESIZE says otherwise.
inline constexpr ub4 kStmtCacheMode = 0x40;
inline constexpr ub4 kDefaultStmtCacheSize = 20;
StmtH* takeCachedStatement(SvcH* svc, const std::string& key);
// Keeps a released statement in the cache; false when there is no cache.
bool keepCachedStatement(StmtH* s);
void dropStatementCache(SvcH* svc);
// A DDL statement changes the schema: cursors parsed before may no longer fit it.
uint64_t schemaGeneration();
void noteSchemaChange();

// What a column of a type the sandbox lacks reports (tvxStandinColumnTypes): the type code and,
// for an object type, its schema and name.
struct ColumnType {
    ub2 code = 0;
    std::string schema;
    std::string name;
};
std::optional<ColumnType> columnTypeOf(const std::string& column);

// An object type's descriptor: what OCI_ATTR_REF_TDO refers to and OCIObjectPin gives.
inline constexpr ub4 kStandinTypeDescriptor = 9001;
inline constexpr ub4 kStandinObject = 9002;
struct TypeH : Handle {
    TypeH() : Handle(kStandinTypeDescriptor) {}
    std::string name;
};
// A fetched object instance; its null structure starts with the atomic null indicator.
struct ObjectH : Handle {
    ObjectH() : Handle(kStandinObject) {}
    sb2 atomicNull = 0;
};

struct ParamH : Handle {
    ParamH() : Handle(kDtypeParam) {}
    ColumnInfo info;
    std::optional<ColumnType> type;
    TypeH* tdo = nullptr;
};

struct LobH : Handle {
    explicit LobH(ub4 t) : Handle(t) {}
    std::shared_ptr<LobLocator> lob;
    ub1 form = kFormImplicit;   // kFormNchar for an NCLOB: reads and writes must say so
    bool temporary = false;
    bool opened = false;        // BFILE: between OCILobOpen and OCILobClose
    // A read in progress: the content and where the last piece ended, so reading a big LOB
    // piece by piece does not read it whole each time.
    std::string readCache;
    uint64_t cachedChar = 0;    // 1-based unit offset the next piece starts at
    size_t cachedByte = 0;
    bool cachedMidPair = false; // the piece before ended inside a four-byte character
};

// Counters the benchmarks read.
struct Counters {
    std::atomic<uint64_t> roundTrips{0};
    std::atomic<uint64_t> workNanos{0};
    std::atomic<uint64_t> parses{0};             // statements the server had to parse
    std::atomic<uint64_t> largestFetchBytes{0};  // the most bytes one fetch put in piecewise buffers
};
Counters& counters();

// The CPU time of the calling thread: the stand-in's work is measured on the driver's thread,
// so other processes on a busy machine do not count.
inline uint64_t threadCpuNanos()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

// Counts one round trip and the time it took, for the length of a scope.
class RoundTrip {
public:
    // `toServer` false: the client answers from what it already holds (prefetched rows); the
    // time still counts as the client library's.
    explicit RoundTrip(bool toServer = true) : start_(threadCpuNanos())
    {
        if (toServer) ++counters().roundTrips;
    }
    ~RoundTrip() { counters().workNanos += threadCpuNanos() - start_; }
    RoundTrip(const RoundTrip&) = delete;
    RoundTrip& operator=(const RoundTrip&) = delete;

private:
    uint64_t start_;
};

// Takes the rule when `sql` matches it (a rule applies once).
bool takeDropRule(const std::string& sql, DropRule& rule);
// Fails with the rule's error and marks the server dropped.
sword dropConnection(SvcH* svc, void* errhp, int code);
// ORA-03114 when the server of `svc` is dropped; kSuccess otherwise.
sword requireConnected(SvcH* svc, void* errhp);
// Marks the server dropped when the connection behind it says it has gone.
void noteConnectionState(SvcH* svc);

// Whether a select-list column is of a national character type (NCHAR, NVARCHAR2, NCLOB):
// the columns named by tvxStandinNationalColumns.
bool isNationalColumn(const std::string& name);

// Records `error` on the error handle and returns OCI_ERROR.
sword fail(void* errhp, const OracleError& error);
sword fail(void* errhp, int code, const std::string& text);
// Records a warning and returns OCI_SUCCESS_WITH_INFO.
sword warn(void* errhp, const OracleError& warning);

template <typename T>
T* as(const void* handle, ub4 type)
{
    auto* h = static_cast<Handle*>(const_cast<void*>(handle));
    return h && h->type == type ? static_cast<T*>(h) : nullptr;
}

// Registers a handle with its environment, which frees it if the program does not.
void adopt(EnvH* env, Handle* handle);
void release(Handle* handle);
EnvH* envOf(const void* parent);

std::shared_ptr<Driver> driverFor(const std::string& dblink);

}  // namespace standin
