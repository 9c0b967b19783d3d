// The session's privileges and roles (and what its roles carry), the application contexts, and the scheduler's jobs (the sandbox runs none): install
// scripts read them to decide what they may create.
#include "oracle/drivers/sandbox/access/privileges.h"
#include "oracle/drivers/sandbox/catalog/catalog.h"
#include "oracle/drivers/sandbox/catalog/constraint_catalog.h"
#include "oracle/drivers/sandbox/catalog/dictionary_views.h"

namespace tvx::oracle::sandbox {
namespace {

// Every name of `names` as a row of a VALUES list, kept where SBX_SESSION_HOLDS says the session holds it.
std::string valuesOf(const std::set<std::string>& names)
{
    std::string rows;
    for (const std::string& n : names) rows += (rows.empty() ? "(" : ", (") + quoteSqlText(n) + ")";
    return rows;
}

std::string heldNames(const std::string& view, const std::set<std::string>& names, const std::string& column)
{
    const std::string rows = valuesOf(names);
    return "CREATE TEMP VIEW " + view + " AS SELECT column1 AS " + column + " FROM (VALUES " + rows +
           ") WHERE SBX_SESSION_HOLDS(column1) ORDER BY 1";
}

const char* const kSchedulerJobs =
    "SELECT NULL AS OWNER, NULL AS JOB_NAME, NULL AS JOB_SUBNAME, NULL AS JOB_STYLE, NULL AS JOB_CREATOR, "
    "NULL AS PROGRAM_OWNER, NULL AS PROGRAM_NAME, NULL AS JOB_TYPE, NULL AS JOB_ACTION, NULL AS NUMBER_OF_ARGUMENTS, "
    "NULL AS SCHEDULE_OWNER, NULL AS SCHEDULE_NAME, NULL AS SCHEDULE_TYPE, NULL AS START_DATE, NULL AS REPEAT_INTERVAL, "
    "NULL AS END_DATE, NULL AS JOB_CLASS, NULL AS ENABLED, NULL AS AUTO_DROP, NULL AS RESTARTABLE, NULL AS STATE, "
    "NULL AS JOB_PRIORITY, NULL AS RUN_COUNT, NULL AS MAX_RUNS, NULL AS FAILURE_COUNT, NULL AS MAX_FAILURES, "
    "NULL AS RETRY_COUNT, NULL AS LAST_START_DATE, NULL AS LAST_RUN_DURATION, NULL AS NEXT_RUN_DATE, "
    "NULL AS LOGGING_LEVEL, NULL AS COMMENTS WHERE 0";

}  // namespace

void createSessionViews(sqlite3* db, std::set<std::string>& names)
{
    execOrThrow(db, heldNames("SESSION_PRIVS", systemPrivilegeNames(), "PRIVILEGE"));
    execOrThrow(db, heldNames("SESSION_ROLES", {"CONNECT", "DBA", "RESOURCE"}, "ROLE"));
    // the sandbox's roles: DBA carries every system privilege, CONNECT only CREATE SESSION, RESOURCE none of its own
    execOrThrow(db, "CREATE TEMP VIEW ROLE_SYS_PRIVS AS SELECT 'DBA' AS ROLE, column1 AS PRIVILEGE, 'YES' AS ADMIN_OPTION "
                    "FROM (VALUES " + valuesOf(systemPrivilegeNames()) + ") WHERE SBX_SESSION_HOLDS('DBA') "
                    "UNION ALL SELECT 'CONNECT', 'CREATE SESSION', 'NO' WHERE SBX_SESSION_HOLDS('CONNECT') ORDER BY 1, 2");
    names.insert("ROLE_SYS_PRIVS");
    execOrThrow(db, "CREATE TEMP VIEW DBA_CONTEXT AS SELECT namespace AS NAMESPACE, schema AS SCHEMA, package AS PACKAGE, "
                    "type AS TYPE FROM main.sbx_contexts ORDER BY 1");
    names.insert("DBA_CONTEXT");
    names.insert("SESSION_PRIVS");
    names.insert("SESSION_ROLES");
    DictionaryView jobs;
    jobs.base = "SCHEDULER_JOBS";
    jobs.body = kSchedulerJobs;
    jobs.objectColumn = "JOB_NAME";
    createDictionaryView(db, jobs, names);
}

}  // namespace tvx::oracle::sandbox
