// The stand-in client library: attributes and descriptors.
#include <cstring>

#include "standin_handles.h"

namespace standin {
namespace {

template <typename T>
sword put(void* attributep, T value)
{
    std::memcpy(attributep, &value, sizeof value);
    return kSuccess;
}

// The size the server reports for a column: bytes of its type.
ub2 dataSize(const ColumnInfo& c)
{
    switch (c.oracleType) {
    case 2: return 22;
    case 12: return 7;
    case 187: case 232: return 11;
    case 188: return 13;
    case 112: case 113: case 114: return 4000;
    default: return static_cast<ub2>(c.size > 0 ? c.size : std::max(c.displayWidth, 1));
    }
}

sword paramAttribute(ParamH& p, void* attributep, ub4* sizep, ub4 attr, void* errhp)
{
    const ColumnInfo& c = p.info;
    switch (attr) {
    case kAttrDataType: return put<ub2>(attributep, static_cast<ub2>(c.oracleType));
    case kAttrDataSize: return put<ub2>(attributep, dataSize(c));
    case kAttrCharSize:
        return put<ub2>(attributep, c.oracleType == 1 || c.oracleType == 96 ? dataSize(c) : 0);
    case kAttrName:
        *static_cast<const char**>(attributep) = c.name.data();
        if (sizep) *sizep = static_cast<ub4>(c.name.size());
        return kSuccess;
    case kAttrPrecision: return put<sb2>(attributep, static_cast<sb2>(c.precision));
    case kAttrScale: return put<sb1>(attributep, static_cast<sb1>(c.scale));
    case kAttrIsNull: return put<ub1>(attributep, c.nullable ? 1 : 0);
    case kAttrTypeName: case kAttrSchemaName: {
        if (!p.type || p.type->code != kSqltNty) return fail(errhp, 24315, "illegal attribute type");
        const std::string& text = attr == kAttrTypeName ? p.type->name : p.type->schema;
        *static_cast<const char**>(attributep) = text.data();
        if (sizep) *sizep = static_cast<ub4>(text.size());
        return kSuccess;
    }
    case kAttrRefTdo:
        if (!p.type || p.type->code != kSqltNty) return fail(errhp, 24315, "illegal attribute type");
        if (!p.tdo) {
            p.tdo = new TypeH;
            p.tdo->name = p.type->schema + "." + p.type->name;
            adopt(p.env, p.tdo);
        }
        return put<void*>(attributep, p.tdo);
    case kAttrCharsetForm: return put<ub1>(attributep, isNationalColumn(c.name) ? kFormNchar : kFormImplicit);
    default: return fail(errhp, 24315, "illegal attribute type");
    }
}

sword statementAttribute(StmtH& s, void* attributep, ub4 attr, void* errhp)
{
    switch (attr) {
    case kAttrStmtType: return put<ub2>(attributep, s.stmtType);
    case kAttrSqlFnCode: return put<ub2>(attributep, static_cast<ub2>(s.result.functionCode));
    case kAttrRowCount: return put<ub4>(attributep, static_cast<ub4>(s.rowCount));
    case kAttrUb8RowCount:
        if (kClientMajor < 12) return fail(errhp, 24315, "illegal attribute type");
        return put<ub8>(attributep, s.rowCount);
    case kAttrParamCount: return put<ub4>(attributep, static_cast<ub4>(s.result.columns.size()));
    case kAttrParseErrorOffset: return put<ub2>(attributep, s.parseErrorOffset);
    case kAttrRowsFetched: return put<ub4>(attributep, s.rowsFetched);
    default: return fail(errhp, 24315, "illegal attribute type");
    }
}

std::mutex nationalMutex;
std::set<std::string> nationalColumns;

}  // namespace

bool isNationalColumn(const std::string& name)
{
    std::lock_guard lock(nationalMutex);
    return nationalColumns.count(name) > 0;
}

}  // namespace standin

using namespace standin;

extern "C" {

void tvxStandinNationalColumns(const char* names)
{
    std::lock_guard lock(nationalMutex);
    nationalColumns.clear();
    for (std::string_view rest = names ? names : ""; !rest.empty();) {
        size_t comma = rest.find(',');
        nationalColumns.emplace(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
}

sword OCIAttrGet(const void* trgthndlp, ub4 type, void* attributep, ub4* sizep, ub4 attr, void* errhp)
{
    if (auto* p = as<ParamH>(trgthndlp, kDtypeParam); p && type == kDtypeParam)
        return paramAttribute(*p, attributep, sizep, attr, errhp);
    if (auto* s = as<StmtH>(trgthndlp, kHtypeStmt); s && type == kHtypeStmt)
        return statementAttribute(*s, attributep, attr, errhp);
    if (auto* srv = as<ServerH>(trgthndlp, kHtypeServer); srv && type == kHtypeServer) {
        if (attr != kAttrServerStatus) return fail(errhp, 24315, "illegal attribute type");
        return put<ub4>(attributep, srv->dropped ? kServerNotConnected : kServerNormal);
    }
    return kInvalidHandle;
}

sword OCIAttrSet(void* trgthndlp, ub4 type, void* attributep, ub4 size, ub4 attr, void* errhp)
{
    if (auto* svc = as<SvcH>(trgthndlp, kHtypeSvcCtx); svc && type == kHtypeSvcCtx) {
        if (attr == kAttrServer) svc->server = as<ServerH>(attributep, kHtypeServer);
        else if (attr == kAttrSession) svc->session = as<SessionH>(attributep, kHtypeSession);
        else if (attr == kAttrStmtCacheSize && svc->stmtCacheSize)
            std::memcpy(&svc->stmtCacheSize, attributep, sizeof(ub4));
        else if (attr == kAttrStmtCacheSize) return kSuccess;  // no cache on a session begun without one
        else return fail(errhp, 24315, "illegal attribute type");
        return kSuccess;
    }
    if (auto* stmt = as<StmtH>(trgthndlp, kHtypeStmt); stmt && type == kHtypeStmt) {
        if (attr != kAttrPrefetchRows) return fail(errhp, 24315, "illegal attribute type");
        std::memcpy(&stmt->prefetchRows, attributep, sizeof(ub4));
        return kSuccess;
    }
    if (auto* ses = as<SessionH>(trgthndlp, kHtypeSession); ses && type == kHtypeSession) {
        std::string text(static_cast<const char*>(attributep), size);
        if (attr == kAttrUsername) ses->user = text;
        else if (attr == kAttrPassword) ses->password = text;
        else return fail(errhp, 24315, "illegal attribute type");
        return kSuccess;
    }
    return kInvalidHandle;
}

sword OCIDescriptorAlloc(const void* parent, void** descpp, ub4 type, size_t, void**)
{
    EnvH* env = as<EnvH>(parent, kHtypeEnv);
    if (!env || (type != kDtypeLob && type != kDtypeFile)) return kInvalidHandle;
    auto* lob = new LobH(type);
    adopt(env, lob);
    *descpp = lob;
    return kSuccess;
}

sword OCIDescriptorFree(void* descp, ub4 type)
{
    auto* h = static_cast<Handle*>(descp);
    if (!h || h->type != type) return kInvalidHandle;
    release(h);
    return kSuccess;
}

}  // extern "C"
