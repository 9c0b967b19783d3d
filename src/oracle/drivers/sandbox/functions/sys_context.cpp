#include "oracle/drivers/sandbox/functions/sys_context.h"

#include <sqlite3.h>

#include <iterator>
#include <set>
#include <string>

#include "oracle/drivers/sandbox/catalog/application_contexts.h"
#include "oracle/drivers/sandbox/functions/sql_function_values.h"
#include "oracle/drivers/sandbox/functions/sql_functions.h"
#include "oracle/drivers/sandbox/session_context.h"

namespace tvx::oracle::sandbox {
namespace {

std::string upper(std::string_view v)
{
    std::string s(v);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// USERENV's parameters this sandbox has no value for (no network, no proxy, no audit): NULL,
// where a name USERENV does not know is ORA-02003.
bool nullUserenvParameter(const std::string& p)
{
    static const std::set<std::string> names = {
        "AUTHENTICATED_IDENTITY", "AUTHENTICATION_DATA", "ENTERPRISE_IDENTITY", "POLICY_INVOKER",
        "PROXY_ENTERPRISE_IDENTITY", "PROXY_GLOBAL_UID", "PROXY_USER", "PROXY_USERID", "IP_ADDRESS", "DB_DOMAIN",
        "AUDITED_CURSORID", "BG_JOB_ID", "CURRENT_BIND", "CURRENT_SQL", "CURRENT_SQL_LENGTH", "ENTRYID", "FG_JOB_ID",
        "GLOBAL_UID", "STATEMENTID", "CURRENT_EDITION_ID", "CLIENT_PROGRAM_NAME", "NETWORK_PROTOCOL", "ORACLE_HOME"};
    return names.count(p) > 0;
}

// USERENV's value of `p`; false when USERENV has no such parameter.
bool userenv(SessionContext& s, const std::string& p, std::string& out, bool& isNull)
{
    const std::string db = s.store ? s.store->name() : "";
    std::string rights = s.rightsUser.empty() ? s.sessionUser : s.rightsUser;
    isNull = false;
    if (p == "SESSION_USER") out = s.sessionUser;
    else if (p == "CURRENT_USER") out = rights;
    else if (p == "CURRENT_SCHEMA") out = s.user;
    else if (p == "SID") out = std::to_string(s.stats ? s.stats->sid : 0);
    else if (p == "SESSIONID") out = std::to_string(s.stats ? s.stats->auditSid : 0);
    else if (p == "CLIENT_INFO") out = s.clientInfo;
    else if (p == "CLIENT_IDENTIFIER") out = s.clientIdentifier;
    else if (p == "MODULE" || p == "ACTION") out = s.sessionParameters[p == "MODULE" ? "module" : "action"];
    else if (p == "DB_NAME" || p == "INSTANCE_NAME" || p == "DB_UNIQUE_NAME" || p == "SERVICE_NAME") out = db;
    else if (p == "INSTANCE") out = "1";
    else if (p == "LANGUAGE") out = "AMERICAN_AMERICA.AL32UTF8";
    else if (p == "LANG") out = "US";
    else if (p == "NLS_TERRITORY") out = s.nlsTerritory;
    else if (p == "NLS_DATE_FORMAT") out = s.nlsDateFormat;
    else if (p == "NLS_DATE_LANGUAGE") out = "AMERICAN";
    else if (p == "NLS_CALENDAR") out = "GREGORIAN";
    else if (p == "NLS_CURRENCY") out = "$";
    else if (p == "NLS_SORT") out = "BINARY";
    else if (p == "TERMINAL" || p == "HOST" || p == "SERVER_HOST" || p == "OS_USER") out = "unknown";
    else if (p == "ISDBA") out = "FALSE";
    else if (p == "AUTHENTICATION_METHOD") out = "PASSWORD";
    else if (p == "IDENTIFICATION_TYPE") out = "LOCAL";
    else if (p == "GLOBAL_CONTEXT_MEMORY") out = "0";
    else if (p == "SESSION_USERID" || p == "CURRENT_USERID" || p == "CURRENT_SCHEMAID") isNull = true;
    else if (nullUserenvParameter(p)) isNull = true;
    else return false;
    return true;
}

// Oracle cuts the answer at `length` bytes (256 unless asked, at most 4000), never inside a character.
std::string cut(std::string v, long long length)
{
    size_t n = static_cast<size_t>(length);
    if (v.size() <= n) return v;
    while (n > 0 && (static_cast<unsigned char>(v[n]) & 0xC0) == 0x80) --n;
    v.resize(n);
    return v;
}

void fnSysContext(sqlite3_context* c, int n, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    SessionContext& s = *static_cast<SessionContext*>(sqlite3_user_data(c));
    std::string ns = upper(textOf(a[0])), p = upper(textOf(a[1]));
    long long length = n > 2 && !isNull(a[2]) ? sqlite3_value_int64(a[2]) : 256;
    if (length < 1 || length > 4000) length = length < 1 ? 256 : 4000;
    if (ns == "USERENV") {
        std::string out;
        bool none = false;
        if (!userenv(s, p, out, none)) return resultError(c, 2003, "invalid USERENV parameter");
        if (none) return sqlite3_result_null(c);
        return resultText(c, cut(out, length));
    }
    std::optional<std::string> v = contextValue(s, ns, p);
    if (!v) return sqlite3_result_null(c);
    resultText(c, cut(*v, length));
}

}  // namespace

void registerSysContext(sqlite3* db, SessionContext* context)
{
    static const SqlFunctionDef defs[] = {{"SYS_CONTEXT", 2, fnSysContext, false}, {"SYS_CONTEXT", 3, fnSysContext, false}};
    registerFunctionTable(db, context, defs, std::size(defs));
}

}  // namespace tvx::oracle::sandbox
