// The stand-in client library: column types the sandbox does not have, as a server of a recent
// release reports them (object types such as XMLTYPE or SDO_GEOMETRY, nested cursors, JSON,
// VECTOR, BOOLEAN, ANSI DATE), and the defines the client accepts for each.
#include <cstdlib>
#include <cstring>

#include "standin_control.h"
#include "standin_handles.h"
#include "standin_types.h"

namespace standin {
namespace {

std::mutex typesMutex;

// "NAME=CODE" or "NAME=108:SCHEMA.TYPE", separated by commas.
std::map<std::string, ColumnType> parseTypes(std::string_view rest)
{
    std::map<std::string, ColumnType> types;
    while (!rest.empty()) {
        size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        size_t eq = item.find('=');
        if (eq == std::string_view::npos) continue;
        ColumnType t;
        std::string spec(item.substr(eq + 1));
        t.code = static_cast<ub2>(std::atoi(spec.c_str()));
        if (size_t colon = spec.find(':'); colon != std::string::npos) {
            std::string full = spec.substr(colon + 1);
            size_t dot = full.find('.');
            t.schema = full.substr(0, dot);
            t.name = dot == std::string::npos ? full : full.substr(dot + 1);
        }
        types[std::string(item.substr(0, eq))] = t;
    }
    return types;
}

std::map<std::string, ColumnType>& columnTypes()
{
    static std::map<std::string, ColumnType> types = [] {
        const char* env = std::getenv("TVX_STANDIN_COLUMN_TYPES");
        return parseTypes(env ? env : "");
    }();
    return types;
}

bool isTrue(std::string_view text)
{
    return text == "1" || text == "TRUE" || text == "true" || text == "Y";
}

}  // namespace

std::optional<ColumnType> columnTypeOf(const std::string& column)
{
    std::lock_guard lock(typesMutex);
    auto it = columnTypes().find(column);
    if (it == columnTypes().end()) return std::nullopt;
    return it->second;
}

bool defineFits(const DefineH& d, const ColumnInfo& column)
{
    switch (column.oracleType) {
    case kSqltNty: {
        auto type = columnTypeOf(column.name);
        if (type && type->name == "XMLTYPE") return d.dty == kSqltChr || d.dty == kSqltStr || d.dty == kSqltClob;
        return d.dty == kSqltNty && d.objects && d.tdo;
    }
    case kSqltRset: return d.dty == kSqltRset;
    case kSqltBoolean: return d.dty == kSqltBoolean || d.dty == kSqltInt;
    default: return d.dty != kSqltNty && d.dty != kSqltRset && d.dty != kSqltBoolean;
    }
}

bool writeSpecialCell(DefineH& d, size_t r, std::string_view text, bool null, EnvH* env)
{
    if (d.dty == kSqltNty) {
        auto* object = static_cast<ObjectH*>(d.objects[r]);
        if (!object) {
            object = new ObjectH;
            adopt(env, object);
            d.objects[r] = object;
        }
        object->atomicNull = null ? kIndNull : 0;
        d.objectInds[r] = &object->atomicNull;
        return true;
    }
    d.ind[r] = null ? kIndNull : 0;
    if (d.dty == kSqltRset) {
        auto* cursor = as<StmtH>(static_cast<void**>(d.valuep)[r], kHtypeStmt);
        if (!cursor) return false;
        cursor->sql = std::string(text);
        return true;
    }
    int32_t value = null ? 0 : isTrue(text);
    std::memcpy(static_cast<char*>(d.valuep) + r * d.size, &value, sizeof value);
    return true;
}

}  // namespace standin

using namespace standin;

extern "C" {

void tvxStandinColumnTypes(const char* types)
{
    std::lock_guard lock(typesMutex);
    columnTypes() = parseTypes(types ? types : "");
}

sword OCIObjectPin(void* envhp, void*, void* ref, void*, int, ub2, int, void** object)
{
    auto* tdo = as<TypeH>(ref, kStandinTypeDescriptor);
    if (!envOf(envhp) || !tdo) return kInvalidHandle;
    *object = tdo;
    return kSuccess;
}

sword OCIDefineObject(void* defnp, void*, const void* type, void** pgvpp, ub4*, void** indpp, ub4*)
{
    auto* d = static_cast<DefineH*>(defnp);
    if (!d || d->dty != kSqltNty) return kInvalidHandle;
    d->tdo = as<TypeH>(type, kStandinTypeDescriptor);
    d->objects = pgvpp;
    d->objectInds = indpp;
    return d->tdo ? kSuccess : kInvalidHandle;
}

sword OCIObjectFree(void*, void*, void* instance, ub2)
{
    auto* object = as<ObjectH>(instance, kStandinObject);
    if (!object) return kInvalidHandle;
    release(object);
    return kSuccess;
}

}  // extern "C"
