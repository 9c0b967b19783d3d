// The supplied packages after the first few, and those that would reach the operating system,
// which the sandbox does not offer.
#include <set>

#include "oracle/drivers/sandbox/plsql/conditional_compilation.h"
#include "oracle/drivers/sandbox/plsql/supplied_args.h"

namespace tvx::oracle::sandbox::plsql {

bool suppliedRaw(Engine& e, const std::string& pkg, const std::string& proc, const NamePart& p, PlValue& r);
bool dbmsRandom(Engine& e, const std::string& proc, const NamePart& p, PlValue& r);
bool dbmsUtility(Engine& e, const std::string& proc, const NamePart& p, PlValue& r);
bool dbmsAssert(Engine& e, const std::string& proc, const NamePart& p, PlValue& r);
bool dbmsCrypto(Engine& e, const std::string& proc, const NamePart& p, PlValue& r);
bool dbmsSql(Engine& e, const std::string& proc, const NamePart& p, PlValue& r);
bool dbmsSession(Engine& e, const std::string& proc, const NamePart& p);
bool utlCallStack(Engine& e, const std::string& proc, const NamePart& p, PlValue& r);
bool dbmsSchedulerCalendar(Engine& e, const std::string& proc, const NamePart& p);

const std::set<std::string>& unavailablePackages()
{
    static const std::set<std::string> s = {"UTL_FILE", "UTL_HTTP", "UTL_TCP", "UTL_SMTP", "UTL_MAIL", "DBMS_SCHEDULER", "DBMS_JOB", "DBMS_PIPE"};
    return s;
}

// DBMS_DB_VERSION's constants in ordinary code: the release the sandbox reports.
bool dbmsDbVersion(const std::string& proc, PlValue& r)
{
    if (proc == "VERSION" || proc == "RELEASE") {
        r = PlValue::integer(proc == "VERSION" ? kDbVersion : kDbRelease);
        return true;
    }
    std::optional<bool> atMost = dbVersionAtMost(proc);
    if (atMost) r = PlValue::boolean(*atMost);
    return atMost.has_value();
}

bool suppliedMore(Engine& e, const std::string& pkg, const std::string& proc, const NamePart& p, PlValue& r)
{
    // the scheduler's calendar arithmetic needs no operating system; its jobs would
    if (pkg == "DBMS_SCHEDULER" && dbmsSchedulerCalendar(e, proc, p)) return true;
    if (unavailablePackages().count(pkg))
        e.raise(6550, "PLS-00999: implementation restriction (may be temporary): " + pkg +
                          " is not available in the sandbox database: it would reach the operating system");
    if (pkg == "OWA" || pkg == "HTP" || pkg == "HTF" || pkg == "OWA_UTIL") {
        // the web toolkit outside a web request, as in any SQL session: no CGI variables, and its
        // page buffer was never set up (code tells a web request from a session by this error)
        if (proc == "NUM_CGI_VARS") return true;
        e.raise(6502, "PL/SQL: numeric or value error");
    }
    if (pkg == "DBMS_DB_VERSION") return dbmsDbVersion(proc, r);
    if (pkg == "DBMS_RANDOM") return dbmsRandom(e, proc, p, r);
    if (pkg == "DBMS_UTILITY") return dbmsUtility(e, proc, p, r);
    if (pkg == "DBMS_TYPES") return typeCode(dbmsTypesConstants(), proc, r);
    if (pkg == "DBMS_SQL" && typeCode(dbmsSqlTypeConstants(), proc, r)) return true;
    if (pkg == "UTL_CALL_STACK") return utlCallStack(e, proc, p, r);
    if (pkg == "DBMS_ASSERT") return dbmsAssert(e, proc, p, r);
    if (pkg == "DBMS_CRYPTO") return dbmsCrypto(e, proc, p, r);
    if (pkg == "DBMS_SQL") return dbmsSql(e, proc, p, r);
    if (pkg == "DBMS_SESSION" && proc != "SLEEP") return dbmsSession(e, proc, p);
    return suppliedRaw(e, pkg, proc, p, r);
}

}  // namespace tvx::oracle::sandbox::plsql
