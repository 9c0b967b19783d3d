#include "oracle/drivers/sandbox/plsql/sqlite_values.h"

#include <sqlite3.h>

#include <string>

#include "oracle/drivers/sandbox/plsql/composite_values.h"
#include "oracle/drivers/sandbox/plsql/runtime.h"

namespace tvx::oracle::sandbox::plsql {

namespace {

// Dates are kept as "YYYY-MM-DD HH:MM:SS".
bool looksLikeDate(const std::string& s)
{
    return s.size() == 19 && s[4] == '-' && s[7] == '-' && s[10] == ' ' && s[13] == ':' && s[16] == ':';
}

}  // namespace

std::string argText(sqlite3_value* v)
{
    const unsigned char* s = sqlite3_value_text(v);
    return s ? reinterpret_cast<const char*>(s) : "";
}

void resultError(sqlite3_context* ctx)
{
    try {
        throw;
    } catch (const PlError& err) {
        std::string m = err.message + err.stack;
        sqlite3_result_error(ctx, m.c_str(), -1);
    } catch (const OracleError& err) {
        sqlite3_result_error(ctx, err.message().c_str(), -1);
        if (err.code() == kOraCancelled) sqlite3_result_error_code(ctx, SQLITE_INTERRUPT);
    } catch (const std::exception& err) {
        sqlite3_result_error(ctx, (std::string("ORA-06500: PL/SQL: storage error: ") + err.what()).c_str(), -1);
    }
}

PlValue fromSqlite(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return PlValue::integer(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return PlValue::number(sqlite3_value_double(v));
    case SQLITE_NULL: return {};
    case SQLITE_BLOB: {
        std::string_view b(static_cast<const char*>(sqlite3_value_blob(v)), static_cast<size_t>(sqlite3_value_bytes(v)));
        if (isCompositeBlob(b)) return decodeComposite(b);
        return fromSqliteText(std::string(b));
    }
    default: {
        const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return fromSqliteText(std::string(p ? p : "", static_cast<size_t>(sqlite3_value_bytes(v))));
    }
    }
}

PlValue fromSqliteText(std::string s)
{
    if (looksLikeDate(s)) return PlValue::date(std::move(s));
    return PlValue::text(std::move(s));
}

bool resultToSqlite(sqlite3_context* ctx, const PlValue& v, Engine* engine)
{
    if (isSqlComposite(v)) {
        if ((v.rec() && v.rec()->atomicNull) || (v.coll() && !v.coll()->initialized)) {
            sqlite3_result_null(ctx);
            return true;
        }
        std::optional<PlValue> key = engine ? sqlSortKey(*engine, v) : std::nullopt;
        std::string b = encodeComposite(v, key ? &*key : nullptr);
        sqlite3_result_blob64(ctx, b.data(), b.size(), SQLITE_TRANSIENT);
        return true;
    }
    switch (v.kind()) {
    case PlValue::Kind::Null: sqlite3_result_null(ctx); return true;
    case PlValue::Kind::Integer: sqlite3_result_int64(ctx, v.asInteger()); return true;
    case PlValue::Kind::Number: sqlite3_result_double(ctx, v.asDouble()); return true;
    case PlValue::Kind::Text:
    case PlValue::Kind::Date: sqlite3_result_text(ctx, v.rawText().c_str(), -1, SQLITE_TRANSIENT); return true;
    default: return false;
    }
}

}  // namespace tvx::oracle::sandbox::plsql
