// DBMS_ERRLOG.CREATE_ERROR_LOG: the table a DML statement's LOG ERRORS clause writes its failed
// rows into.
#include "oracle/drivers/sandbox/plsql/supplied_args.h"
#include "oracle/drivers/sandbox/sandbox_connection.h"
#include "oracle/drivers/sandbox/sql/dml_error_logging.h"

namespace tvx::oracle::sandbox::plsql {
namespace {

// A name as the package takes it: upper-cased unless quoted.
std::string objectName(std::string s)
{
    if (s.size() > 1 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return upperAscii(s);
}

}  // namespace

bool dbmsErrlog(Engine& e, const std::string& proc, const NamePart& p)
{
    if (proc != "CREATE_ERROR_LOG") return false;
    Args a(e, p, {"DML_TABLE_NAME", "ERR_LOG_TABLE_NAME", "ERR_LOG_TABLE_OWNER", "ERR_LOG_TABLE_SPACE", "SKIP_UNSUPPORTED"});
    std::string dml = a.text(0);
    if (dml.empty()) e.raise(20069, "Table name cannot be null");
    SandboxConnection& c = e.connection();
    std::string owner = c.context().user, table = dml;
    size_t dot = dml.find('.');
    if (dot != std::string::npos) {
        owner = objectName(dml.substr(0, dot));
        table = dml.substr(dot + 1);
    }
    table = objectName(table);
    std::string logName = a.text(1).empty() ? "ERR$_" + table.substr(0, 25) : objectName(a.text(1));
    std::string logOwner = a.text(2).empty() ? owner : objectName(a.text(2));
    bool skip = a.has(4) && a.value(4).asBool();
    std::vector<BindVariable> none;
    Cursor cursor;
    try {
        c.execute(errorLogTableDdl(c, owner, table, logOwner, logName, skip), none, cursor);
    } catch (const OracleError& err) {
        c.closeCursor(cursor);
        e.raise(err.code(), err.message().substr(err.message().find(": ") == std::string::npos ? 0 : err.message().find(": ") + 2));
    }
    c.closeCursor(cursor);
    return true;
}

}  // namespace tvx::oracle::sandbox::plsql
