#include "oracle/drivers/oci/oci_statement.h"

#include "oracle/drivers/oci/oci_text.h"

namespace tvx::oracle::oci {
namespace {

constexpr int kOraCompilationErrors = 24344;
// Room for an OUT text: what PL/SQL allows, or the SQL limit for RETURNING INTO (a larger
// buffer would make the server treat the bind as LONG).
constexpr size_t kPlsqlTextCapacity = 32767;
constexpr size_t kSqlTextCapacity = 4000;

// Rows that come with the reply to a query's execute: a small result needs no fetch round trip.
constexpr ub4 kPrefetchRows = 100;

bool isPlsql(ub2 type) { return type == kStmtBegin || type == kStmtDeclare || type == kStmtCall; }

// Errors of a cursor kept in the statement cache across a DDL that changed its select list.
bool isStaleCursor(int code) { return code == 1007 || code == 932; }

}  // namespace

PreparedStatement::PreparedStatement(SessionCore& core, const std::string& sql) : core_(core)
{
    core_.requireUsable();
    core_.check(core_.api.stmtPrepare2(core_.svc, &stmt_, core_.err, sql.data(), static_cast<ub4>(sql.size()),
                                       nullptr, 0, kNtvSyntax, kDefault));
}

PreparedStatement::~PreparedStatement()
{
    if (stmt_ && core_.env)
        core_.api.stmtRelease(stmt_, core_.err, nullptr, 0, kDefault);
}

template <typename T>
T OciStatement::statementAttribute(ub4 attr)
{
    T value{};
    core_->check(core_->api.attrGet(stmt_, kHtypeStmt, &value, nullptr, attr, core_->err));
    return value;
}

// The session's statement cache finds a statement run before by its text: the server need not
// parse it again.
ub2 OciStatement::prepare(const std::string& sql)
{
    core_->requireUsable();
    key_ = sql;
    core_->check(core_->api.stmtPrepare2(core_->svc, &stmt_, core_->err, sql.data(), static_cast<ub4>(sql.size()),
                                         key_.data(), static_cast<ub4>(key_.size()), kNtvSyntax, kDefault));
    return statementAttribute<ub2>(kAttrStmtType);
}

sword OciStatement::run(const std::string& sql, std::vector<BindVariable>& binds, bool& query)
{
    ub2 type = prepare(sql);
    query = type == kStmtSelect;
    bound_.resize(binds.size());
    for (size_t i = 0; i < binds.size(); ++i)
        bound_[i].bind(core_, stmt_, binds[i], isPlsql(type) ? kPlsqlTextCapacity : kSqlTextCapacity);
    if (query) {  // the first rows come back with the execute (a speed-up only: a refusal is no error)
        ub4 rows = kPrefetchRows;
        core_->api.attrSet(stmt_, kHtypeStmt, &rows, 0, kAttrPrefetchRows, core_->err);
    }
    BusyScope busy(*core_);
    // A query is only opened here (no rows fetched into the program); anything else runs once.
    return core_->api.stmtExecute(core_->svc, stmt_, core_->err, query ? 0 : 1, 0, nullptr, nullptr, kDefault);
}

StatementResult OciStatement::execute(const std::string& sql, std::vector<BindVariable>& binds)
{
    close();
    bool query = false;
    sword status = run(sql, binds, query);
    if (status == kError && query && isStaleCursor(core_->lastError(status).code())) {
        // A cached query whose select list a DDL has changed: prepared afresh, it runs once more.
        // Anything else is not run twice (a block may have had effects before it failed).
        release(true);
        status = run(sql, binds, query);
    }
    if (status == kError || status == kInvalidHandle)
        failExecute(status, sql);
    return completed(status, query, binds);
}

void OciStatement::failExecute(sword status, const std::string& sql)
{
    OracleError error = core_->lastError(status);
    ub2 offset = 0;
    if (status == kError)
        core_->api.attrGet(stmt_, kHtypeStmt, &offset, nullptr, kAttrParseErrorOffset, core_->err);
    core_->noteFailure(error);
    release(true);
    // The client counts bytes; the access layer counts characters. Every failed execute has an
    // offset (0 when the server points nowhere in particular), shown as a console shows it.
    int characters = static_cast<int>(charactersIn(sql, offset));
    throw OracleError(error.code(), error.message(), characters);
}

StatementResult OciStatement::completed(sword status, bool query, std::vector<BindVariable>& binds)
{
    StatementResult result;
    if (status == kSuccessWithInfo && core_->lastError(status).code() == kOraCompilationErrors)
        result.warningFlags = kWarningCompilationErrors;
    result.functionCode = statementAttribute<ub2>(kAttrSqlFnCode);
    if (!query) {
        result.rowsProcessed = core_->library->hasUb8RowCount()
                                   ? static_cast<long long>(statementAttribute<ub8>(kAttrUb8RowCount))
                                   : statementAttribute<ub4>(kAttrRowCount);
        for (size_t i = 0; i < binds.size(); ++i)
            bound_[i].readBack(binds[i]);
        close();
        return result;
    }
    arrayRows_ = columns_.describeAndDefine(core_, stmt_);
    result.columns = columns_.infos();
    result.isQuery = true;
    done_ = false;
    return result;
}

size_t OciStatement::fetch(RowStore& rows, size_t maxRows)
{
    size_t appended = 0;
    while (appended < maxRows && stmt_) {
        if (next_ == buffered_) {
            if (done_)
                break;
            fetchBatch();
            continue;
        }
        columns_.appendRow(next_++, rows);
        ++appended;
    }
    return appended;
}

void OciStatement::fetchBatch()
{
    core_->requireUsable();
    sword status;
    {
        BusyScope busy(*core_);
        columns_.beforeFetch();
        status = core_->api.stmtFetch2(stmt_, core_->err, static_cast<ub4>(arrayRows_), kFetchNext, 0, kDefault);
    }
    if (status == kError || status == kInvalidHandle) {
        OracleError error = core_->lastError(status);
        core_->noteFailure(error);
        release(true);
        throw error;
    }
    // The last rows come together with OCI_NO_DATA; a truncated LONG gives SUCCESS_WITH_INFO.
    buffered_ = statementAttribute<ub4>(kAttrRowsFetched);
    columns_.afterFetch(buffered_);
    next_ = 0;
    if (status == kNoData)
        done_ = true;
}

void OciStatement::release(bool drop)
{
    columns_.release();
    if (stmt_ && core_->env)
        core_->api.stmtRelease(stmt_, core_->err, key_.data(), static_cast<ub4>(key_.size()),
                               drop ? kStrlsCacheDelete : kDefault);
    stmt_ = nullptr;
    bound_.clear();
    buffered_ = next_ = 0;
    done_ = true;
}

}  // namespace tvx::oracle::oci
