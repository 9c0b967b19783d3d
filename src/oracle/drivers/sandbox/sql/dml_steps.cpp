// MERGE and INSERT ALL / FIRST: the translation is a script of SQLite statements (rewrite_merge.cpp,
// rewrite_multi_insert.cpp), compiled once and run in order as one statement: one savepoint, the
// rows processed summed, all of it undone when a step fails.
#include <sqlite3.h>

#include <optional>

#include "oracle/drivers/sandbox/foreign_key_error.h"
#include "oracle/drivers/sandbox/plsql.h"
#include "oracle/drivers/sandbox/sandbox_connection.h"
#include "oracle/drivers/sandbox/sandbox_errors.h"

namespace tvx::oracle::sandbox {
namespace {

constexpr int kSelect = 4, kInsert = 3, kUpdate = 5, kDelete = 9;

// The statements of a script, each with the offset marks of its own text.
std::vector<Translation> splitScript(const Translation& t)
{
    std::vector<Translation> steps(1);
    size_t start = 0;
    for (const OffsetMark& m : t.marks) {
        bool boundary = m.out + 1 < t.sql.size() && t.sql.compare(m.out, 2, "; ") == 0;
        Translation& step = steps.back();
        if (!boundary) {
            step.marks.push_back({m.out - start, m.in});
            continue;
        }
        step.sql = t.sql.substr(start, m.out - 1 - start);  // without the blank before ";"
        step.marks.push_back({step.sql.size(), m.in});
        start = m.out + 2;
        steps.emplace_back();
    }
    steps.back().sql = t.sql.substr(start);
    return steps;
}

int stepCode(const std::string& sql)
{
    if (sql.rfind("SELECT", 0) == 0) return kSelect;
    if (sql.rfind("UPDATE", 0) == 0) return kUpdate;
    if (sql.rfind("DELETE", 0) == 0) return kDelete;
    return kInsert;
}

}  // namespace

std::shared_ptr<PreparedSql> SandboxConnection::prepareSteps(std::shared_ptr<PreparedSql> p)
{
    bool usedGrant = false;
    for (Translation& t : splitScript(p->translation)) {
        auto s = std::make_shared<PreparedSql>();
        s->text = p->text;
        s->tokens = p->tokens;
        s->kind = p->kind;
        s->kind.functionCode = stepCode(t.sql);
        s->translation = std::move(t);
        int rc = compileUserSql(s->translation.sql, &s->stmt);
        if (rc == SQLITE_AUTH && denial_.code) throw denialError(*s);
        if (rc != SQLITE_OK) throw errorFor(rc, *s);
        usedGrant = usedGrant || privileges_.usedGrant();
        p->steps.push_back(std::move(s));
    }
    if (usedGrant) return p;  // not kept: a grant may be revoked before the next run
    return remember(std::move(p));
}

long long SandboxConnection::runStep(PreparedSql& s, std::vector<BindVariable>& binds, std::vector<long long>* rowids, bool triggers)
{
    sqlite3_stmt* st = s.stmt;
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    bindParameters(st, binds, s);
    auto failure = [&](int rc, sqlite3_stmt* failed) {
        OracleError e = errorFor(rc, s);
        if (failed) sqlite3_reset(failed);
        if (failed && sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_FOREIGNKEY) {
            // named by the table this step changes
            PreparedSql changed;
            changed.tokens = tokenize(s.translation.sql);
            e = namedForeignKeyError(*this, changed, failed, e);
        }
        return e;
    };
    // with row triggers on the table, the step hands its rows over and they are written one by one
    std::optional<RowDml> byRow;
    if (triggers && s.kind.functionCode != kSelect) byRow.emplace(*this, s.translation.sql);
    long long rows = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++rows;
        if (rowids) rowids->push_back(sqlite3_column_int64(st, 0));
    }
    if (rc != SQLITE_DONE) throw failure(rc, st);
    if (s.kind.functionCode != kSelect && !rowids) rows = sqlite3_changes64(db_);
    sqlite3_reset(st);
    if (byRow) {
        std::function<void(sqlite3_stmt*)> returned;
        if (rowids) returned = [&](sqlite3_stmt* w) { rowids->push_back(sqlite3_column_int64(w, 0)); };
        rows = byRow->finish(s, rows, returned, failure);
    }
    return rows;
}

StatementResult SandboxConnection::runSteps(PreparedSql& p, std::vector<BindVariable>& binds)
{
    StatementResult r;
    r.functionCode = p.kind.functionCode;
    beginIfNeeded();
    bool savepoint = !insideSqlCallback(*this);
    if (savepoint) statementSavepoint();
    // INSERT ALL's sequence numbers per source row are this statement's alone
    struct MultiInsertRows {
        SessionContext& ctx;
        explicit MultiInsertRows(SessionContext& c) : ctx(c) { ctx.multiInsertSequences.clear(); }
        ~MultiInsertRows()
        {
            ctx.multiInsertRow = 0;
            ctx.multiInsertSequences.clear();
        }
    } multiInsertRows{ctx_};
    bool triggers = triggersExist(*this);
    ctx_.interruptible = false;
    try {
        std::vector<long long> updated;
        for (auto& step : p.steps) {
            int code = step->kind.functionCode;
            TokenList target;
            if (triggers && code != kSelect) {
                target = tokenize(step->translation.sql);
                fireStatementTriggers(*this, target.tokens, "BEFORE");
            }
            if (code == kSelect) {
                // MERGE: a target row that more than one source row would update
                if (runStep(*step, binds, nullptr, false) > 0)
                    throw OracleError::ora(30926, "unable to get a stable set of rows in the source tables", 0);
            } else if (code == kUpdate) {
                r.rowsProcessed += runStep(*step, binds, &updated, triggers);
            } else if (code == kDelete) {
                // MERGE ... DELETE WHERE: of the rows just updated
                std::vector<BindVariable> withRow = binds;
                withRow.push_back(BindVariable{});
                withRow.back().name = "SBX_ROWID";
                for (long long rowid : updated) {
                    withRow.back().value = Value::integer(rowid);
                    runStep(*step, withRow, nullptr, triggers);
                }
            } else {
                r.rowsProcessed += runStep(*step, binds, nullptr, triggers);
            }
            if (!target.tokens.empty()) fireStatementTriggers(*this, target.tokens, "AFTER");
        }
    } catch (...) {
        if (savepoint) rollbackSavepoint();
        throw;
    }
    if (savepoint) releaseSavepoint();
    return r;
}

}  // namespace tvx::oracle::sandbox
