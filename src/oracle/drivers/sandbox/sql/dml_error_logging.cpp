#include "oracle/drivers/sandbox/sql/dml_error_logging.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>

#include "oracle/drivers/sandbox/functions/oracle_format.h"
#include "oracle/drivers/sandbox/plsql.h"
#include "oracle/drivers/sandbox/plsql/runtime.h"
#include "oracle/drivers/sandbox/sandbox_connection.h"
#include "oracle/drivers/sandbox/sql/sql_lexer.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

using Texts = std::vector<std::optional<std::string>>;

std::string trimmed(std::string s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t b = 0;
    while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    return s.substr(b);
}

bool isName(const Token& t) { return t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName; }

// [owner.]name at t[i]; i moves past it.
bool qualifiedName(const std::vector<Token>& t, size_t& i, const std::string& user, std::string& owner, std::string& name)
{
    if (i >= t.size() || !isName(t[i])) return false;
    owner = user;
    name = t[i++].text;
    if (i + 1 < t.size() && t[i].sym(".") && isName(t[i + 1])) {
        owner = name;
        name = t[i + 1].text;
        i += 2;
    }
    return true;
}

size_t closing(const std::vector<Token>& t, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i) {
        if (t[i].sym("(")) ++depth;
        else if (t[i].sym(")") && --depth == 0) return i;
    }
    return t.size();
}

// The text between tokens b and e (e excluded).
std::string between(const std::string& sql, const std::vector<Token>& t, size_t b, size_t e)
{
    if (b >= e) return {};
    return sql.substr(t[b].begin, t[e - 1].end - t[b].begin);
}

// The expressions of a list, split at its top-level commas.
std::vector<std::string> listItems(const std::string& text)
{
    std::vector<Token> t = tokenize(text).tokens;
    std::vector<std::string> items;
    size_t start = 0;
    int depth = 0;
    for (size_t i = 0; i <= t.size(); ++i) {
        bool end = i == t.size() || t[i].kind == TokenKind::End;
        if (!end && t[i].sym("(")) ++depth;
        if (!end && t[i].sym(")")) --depth;
        if (end || (depth == 0 && t[i].sym(","))) {
            items.push_back(between(text, t, start, i));
            start = i + 1;
        }
        if (end) break;
    }
    return items;
}

bool parseTarget(const std::vector<Token>& t, size_t& i, const std::string& sql, const std::string& user, ErrorLogging& e,
                 std::initializer_list<const char*> after)
{
    size_t from = i;
    if (!qualifiedName(t, i, user, e.owner, e.table)) return false;
    e.target = between(sql, t, from, i);
    bool keyword = false;
    for (const char* w : after) keyword = keyword || (i < t.size() && t[i].is(w));
    if (i < t.size() && isName(t[i]) && !keyword && !t[i].sym("(")) e.alias = t[i++].text;
    return true;
}

bool parseStatement(const std::string& sql, const std::vector<Token>& t, size_t end, const std::string& user, ErrorLogging& e)
{
    size_t i = 1;
    if (e.verb == "INSERT") {
        if (i >= end || !t[i++].is("INTO") || !parseTarget(t, i, sql, user, e, {"VALUES", "SELECT", "WITH"})) return false;
        if (i < end && t[i].sym("(") && !(t[i + 1].is("SELECT") || t[i + 1].is("WITH"))) {
            size_t close = closing(t, i);
            e.columnList = between(sql, t, i, close + 1);
            i = close + 1;
        }
        if (i < end && t[i].is("VALUES") && i + 1 < end && t[i + 1].sym("(")) {
            size_t close = closing(t, i + 1);
            if (close + 1 != end) return false;
            e.values = between(sql, t, i + 2, close);
        } else {
            e.query = between(sql, t, i, end);
        }
        return !e.values.empty() || !e.query.empty();
    }
    if (e.verb == "DELETE" && i < end && t[i].is("FROM")) ++i;
    if (!parseTarget(t, i, sql, user, e, {"SET", "WHERE"})) return false;
    size_t where = end;
    int depth = 0;
    for (size_t k = i; k < end; ++k) {
        if (t[k].sym("(")) ++depth;
        else if (t[k].sym(")")) --depth;
        else if (depth == 0 && t[k].is("WHERE")) where = k;
    }
    if (e.verb == "UPDATE") {
        if (i >= end || !t[i].is("SET")) return false;
        e.setList = between(sql, t, i + 1, where);
    } else if (i != where) {
        return false;
    }
    if (where < end) e.where = between(sql, t, where + 1, end);
    return true;
}

// Every row of a query, each value as the bind it would be.
std::vector<std::vector<Value>> queryRows(SandboxConnection& c, const std::string& sql, std::vector<BindVariable>& binds,
                                          std::vector<ColumnInfo>* columns = nullptr)
{
    Cursor k;
    StatementResult r = c.execute(sql, binds, k);
    if (columns) *columns = r.columns;
    std::vector<std::vector<Value>> rows;
    struct Close {
        SandboxConnection& c;
        Cursor& k;
        ~Close() { c.closeCursor(k); }
    } close{c, k};
    for (;;) {
        if (!k.pendingRow) {
            if (k.done || !k.stmt) break;
            int rc = sqlite3_step(k.stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) throw c.errorFor(rc, *k.owner);
        }
        k.pendingRow = false;
        std::vector<Value> row;
        for (int col = 0; col < sqlite3_column_count(k.stmt); ++col) {
            switch (sqlite3_column_type(k.stmt, col)) {
            case SQLITE_NULL: row.push_back(Value::null()); break;
            case SQLITE_INTEGER: row.push_back(Value::integer(sqlite3_column_int64(k.stmt, col))); break;
            case SQLITE_FLOAT: row.push_back(Value::floating(sqlite3_column_double(k.stmt, col))); break;
            default: {
                std::string text(reinterpret_cast<const char*>(sqlite3_column_blob(k.stmt, col)),
                                 static_cast<size_t>(sqlite3_column_bytes(k.stmt, col)));
                bool date = static_cast<size_t>(col) < r.columns.size() && r.columns[static_cast<size_t>(col)].kind == DataKind::Date;
                row.push_back(date ? Value::date(std::move(text)) : Value::text(std::move(text)));
            }
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// A value as the log's text column takes it: a date in the session's format.
std::optional<std::string> textOf(const Value& v, const std::string& dateFormat = {})
{
    if (v.isNull()) return std::nullopt;
    if (v.kind() == Value::Kind::Date && !dateFormat.empty())
        if (auto d = parseIsoDate(v.asText())) return formatDate(*d, dateFormat);
    return v.asText();
}

struct FailedRow {
    int code = 0;
    std::string message;
    std::optional<std::string> rowid, tag;
    Texts values;  // per logged column
};

class Logger {
public:
    Logger(SandboxConnection& c, const ErrorLogging& e) : c_(c), e_(e)
    {
        size_t dot = e.logTable.find('.');
        logOwner_ = dot == std::string::npos ? c.context().user : e.logTable.substr(0, dot);
        logName_ = dot == std::string::npos ? e.logTable : e.logTable.substr(dot + 1);
        std::vector<std::string> logColumns = tableColumnNames(c.db(), logOwner_, logName_);
        if (logColumns.empty()) throw OracleError::ora(942, "table or view does not exist");
        columns_ = tableColumnNames(c.db(), e.owner, e.table);
        for (const std::string& col : columns_)
            if (std::find(logColumns.begin(), logColumns.end(), col) != logColumns.end()) logged_.push_back(col);
    }

    const std::vector<std::string>& columns() const { return columns_; }
    const std::vector<std::string>& logged() const { return logged_; }

    // Runs one row's statement; false when the row failed and was set aside for the log.
    bool attempt(const std::string& sql, std::vector<BindVariable>& binds, const std::function<FailedRow()>& describe)
    {
        c_.exec("SAVEPOINT sbx_log_row");
        try {
            Cursor k;
            StatementResult r = c_.execute(sql, binds, k);
            c_.closeCursor(k);
            functionCode_ = r.functionCode;
            done_ += r.rowsProcessed;
            c_.exec("RELEASE sbx_log_row");
            return true;
        } catch (const OracleError& err) {
            c_.exec("ROLLBACK TO sbx_log_row");
            c_.exec("RELEASE sbx_log_row");
            // what is wrong with the statement itself, or the session, is no row's error
            bool statementError = (err.code() >= 900 && err.code() < 1000) || err.code() == 1031;
            if (statementError || err.code() == kOraCancelled || err.code() == kOraNotConnected) throw;
            FailedRow f = describe();
            f.code = err.code();
            f.message = err.message();
            failed_.push_back(std::move(f));
            if (e_.limit >= 0 && static_cast<long long>(failed_.size()) > e_.limit) {
                OracleError copy = err;
                c_.exec("ROLLBACK TO sbx_log_errors");
                writeLog();
                throw copy;
            }
            return false;
        }
    }

    void writeLog()
    {
        std::string sql = "INSERT INTO " + quoteName(logOwner_) + "." + quoteName(logName_) +
                          " (ORA_ERR_NUMBER$, ORA_ERR_MESG$, ORA_ERR_ROWID$, ORA_ERR_OPTYP$, ORA_ERR_TAG$";
        for (const std::string& col : logged_) sql += ", " + quoteName(col);
        sql += ") VALUES (:SBX_E0, :SBX_E1, :SBX_E2, :SBX_E3, :SBX_E4";
        for (size_t k = 0; k < logged_.size(); ++k) sql += ", :SBX_E" + std::to_string(k + 5);
        sql += ")";
        const std::string op = e_.verb == "INSERT" ? "I" : e_.verb == "UPDATE" ? "U" : "D";
        if (failed_.empty()) return;
        // the log is written in a transaction of its own: it stays when the statement, or the
        // transaction around it, is undone
        plsql::runAutonomous(c_.plsqlEngine(), [&] {
            insertLogRows(sql, op);
            std::vector<BindVariable> none;
            Cursor k;
            c_.execute("COMMIT", none, k);
            return plsql::Flow::Normal;
        });
        failed_.clear();
    }

    void insertLogRows(const std::string& sql, const std::string& op)
    {
        for (const FailedRow& f : failed_) {
            std::vector<std::optional<std::string>> values = {std::to_string(f.code), f.message, f.rowid, op, f.tag};
            values.insert(values.end(), f.values.begin(), f.values.end());
            std::vector<BindVariable> binds;
            for (size_t k = 0; k < values.size(); ++k)
                binds.push_back(BindVariable{"SBX_E" + std::to_string(k), otString, values[k] ? Value::text(*values[k]) : Value::null(), nullptr});
            Cursor k;
            c_.execute(sql, binds, k);
            c_.closeCursor(k);
        }
    }

    StatementResult result() const
    {
        StatementResult r;
        r.functionCode = functionCode_;
        r.rowsProcessed = done_;
        return r;
    }

private:
    SandboxConnection& c_;
    const ErrorLogging& e_;
    std::string logOwner_, logName_;
    std::vector<std::string> columns_, logged_;
    std::vector<FailedRow> failed_;
    long long done_ = 0;
    int functionCode_ = 0;
};

// UPDATE and DELETE: the rows the condition picks, changed one at a time by ROWID.
void changeRows(SandboxConnection& c, const ErrorLogging& e, std::vector<BindVariable>& binds, Logger& log)
{
    std::string pick = "SELECT ROWID";
    for (const std::string& col : log.logged()) pick += ", TO_CHAR(" + quoteName(col) + ")";
    pick += e.tag.empty() ? std::string(", NULL") : ", TO_CHAR(" + e.tag + ")";
    pick += " FROM " + e.target + (e.alias.empty() ? "" : " " + e.alias) + (e.where.empty() ? "" : " WHERE " + e.where);
    for (const std::vector<Value>& row : queryRows(c, pick, binds)) {
        std::string rowid = textOf(row[0]).value_or("");
        std::string sql = e.verb == "UPDATE" ? "UPDATE " + e.target + (e.alias.empty() ? "" : " " + e.alias) + " SET " + e.setList
                                             : "DELETE FROM " + e.target + (e.alias.empty() ? "" : " " + e.alias);
        sql += " WHERE ROWID = " + rowid;
        log.attempt(sql, binds, [&] {
            FailedRow f;
            f.rowid = rowid;
            for (size_t k = 1; k + 1 < row.size(); ++k) f.values.push_back(textOf(row[k]));
            f.tag = textOf(row.back());
            return f;
        });
    }
}

// INSERT: each row of the query (or the one of VALUES) inserted on its own.
void insertRows(SandboxConnection& c, const ErrorLogging& e, std::vector<BindVariable>& binds, Logger& log)
{
    std::vector<std::string> names;
    if (e.columnList.empty()) names = log.columns();
    else
        for (std::string item : listItems(e.columnList.substr(1, e.columnList.size() - 2))) {
            item = trimmed(item);
            if (item.size() > 1 && item.front() == '"') names.push_back(item.substr(1, item.size() - 2));
            else {
                for (char& ch : item) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                names.push_back(item);
            }
        }
    std::string into = "INSERT INTO " + e.target + (e.alias.empty() ? "" : " " + e.alias) + (e.columnList.empty() ? "" : " " + e.columnList);
    std::optional<std::string> tag;
    if (!e.tag.empty()) tag = textOf(queryRows(c, "SELECT TO_CHAR(" + e.tag + ") FROM dual", binds).at(0).at(0));
    auto describe = [&](const std::vector<std::optional<std::string>>& values) {
        FailedRow f;
        f.tag = tag;
        for (const std::string& col : log.logged()) {
            auto at = std::find(names.begin(), names.end(), col);
            f.values.push_back(at == names.end() || static_cast<size_t>(at - names.begin()) >= values.size() ? std::nullopt
                                                                                                            : values[static_cast<size_t>(at - names.begin())]);
        }
        return f;
    };
    if (!e.values.empty()) {
        log.attempt(into + " VALUES (" + e.values + ")", binds, [&] {
            std::vector<std::optional<std::string>> values;
            try {
                std::string shown = "SELECT ";
                std::vector<std::string> items = listItems(e.values);
                for (size_t k = 0; k < items.size(); ++k) shown += (k ? ", TO_CHAR(" : "TO_CHAR(") + items[k] + ")";
                std::vector<std::vector<Value>> rows = queryRows(c, shown + " FROM dual", binds);
                for (const Value& v : rows.at(0)) values.push_back(textOf(v));
            } catch (const OracleError&) {
                // a value that cannot even be computed is logged empty
            }
            return describe(values);
        });
        return;
    }
    std::vector<ColumnInfo> columns;
    std::vector<std::vector<Value>> rows = queryRows(c, e.query, binds, &columns);
    std::string sql = into + " VALUES (";
    for (size_t k = 0; k < columns.size(); ++k) sql += (k ? ", :SBX_V" : ":SBX_V") + std::to_string(k);
    sql += ")";
    for (const std::vector<Value>& row : rows) {
        std::vector<BindVariable> rowBinds;
        for (size_t k = 0; k < row.size(); ++k) rowBinds.push_back(BindVariable{"SBX_V" + std::to_string(k), otString, row[k], nullptr});
        log.attempt(sql, rowBinds, [&] {
            std::vector<std::optional<std::string>> values;
            for (const Value& v : row) values.push_back(textOf(v, c.context().nlsDateFormat));
            return describe(values);
        });
    }
}

}  // namespace

std::optional<ErrorLogging> splitErrorLogging(const std::string& sql, const std::string& currentUser)
{
    // most statements have no ERRORS in them at all: they are not tokenized twice
    if (!containsNoCase(sql, "ERRORS")) return std::nullopt;
    std::vector<Token> t = tokenize(sql).tokens;
    while (!t.empty() && (t.back().kind == TokenKind::End || t.back().sym(";"))) t.pop_back();
    if (t.empty() || !(t[0].is("INSERT") || t[0].is("UPDATE") || t[0].is("DELETE") || t[0].is("MERGE"))) return std::nullopt;
    size_t log = 0;
    int depth = 0;
    for (size_t i = 0; i + 1 < t.size() && !log; ++i) {
        if (t[i].sym("(")) ++depth;
        else if (t[i].sym(")")) --depth;
        else if (depth == 0 && t[i].is("LOG") && t[i + 1].is("ERRORS")) log = i;
    }
    if (!log) return std::nullopt;
    if (t[0].is("MERGE")) throw OracleError::ora(3001, "unimplemented feature: LOG ERRORS in MERGE is not supported by the sandbox database");
    ErrorLogging e;
    e.verb = t[0].text;
    size_t i = log + 2;
    std::string logOwner = currentUser, logName;
    if (i < t.size() && t[i].is("INTO")) {
        ++i;
        if (!qualifiedName(t, i, currentUser, logOwner, logName)) throw OracleError::ora(903, "invalid table name");
    }
    if (i < t.size() && t[i].sym("(")) {
        size_t close = closing(t, i);
        if (close >= t.size()) throw OracleError::ora(907, "missing right parenthesis");
        e.tag = between(sql, t, i + 1, close);
        i = close + 1;
    }
    if (i < t.size() && t[i].is("REJECT")) {
        if (i + 2 >= t.size() || !t[i + 1].is("LIMIT")) throw OracleError::ora(905, "missing keyword");
        if (t[i + 2].is("UNLIMITED")) e.limit = -1;
        else if (t[i + 2].kind == TokenKind::Number) e.limit = std::atoll(t[i + 2].text.c_str());
        else throw OracleError::ora(1740, "missing double quote in identifier");
        i += 3;
    }
    if (i != t.size()) throw OracleError::ora(933, "SQL command not properly ended");
    e.dml = trimmed(sql.substr(0, t[log].begin));
    if (!parseStatement(sql, t, log, currentUser, e)) throw OracleError::ora(933, "SQL command not properly ended");
    if (logName.empty()) logName = "ERR$_" + e.table.substr(0, 25);
    e.logTable = logOwner + "." + logName;
    return e;
}

StatementResult executeWithErrorLogging(SandboxConnection& c, const ErrorLogging& e, std::vector<BindVariable>& binds, Cursor&)
{
    Logger log(c, e);
    c.beginIfNeeded();
    c.exec("SAVEPOINT sbx_log_errors");
    try {
        if (e.verb == "INSERT") insertRows(c, e, binds, log);
        else changeRows(c, e, binds, log);
    } catch (...) {
        sqlite3_exec(c.db(), "RELEASE sbx_log_errors", nullptr, nullptr, nullptr);
        throw;
    }
    c.exec("RELEASE sbx_log_errors");
    // after the release: the log's own transaction sets the session's savepoints aside and back
    log.writeLog();
    StatementResult r = log.result();
    if (!r.functionCode) r.functionCode = c.prepare(e.dml)->kind.functionCode;
    return r;
}

std::string errorLogTableDdl(SandboxConnection& c, const std::string& owner, const std::string& table, const std::string& logOwner,
                             const std::string& logTable, bool skipUnsupported)
{
    std::vector<BindVariable> binds = {BindVariable{"SBX_O", otString, Value::text(owner), nullptr},
                                       BindVariable{"SBX_T", otString, Value::text(table), nullptr}};
    std::vector<std::vector<Value>> columns = queryRows(
        c, "SELECT column_name, data_type FROM all_tab_columns WHERE owner = :SBX_O AND table_name = :SBX_T ORDER BY column_id", binds);
    if (columns.empty()) throw OracleError::ora(942, "table or view does not exist");
    std::string ddl = "CREATE TABLE " + quoteName(logOwner) + "." + quoteName(logTable) +
                      " (ORA_ERR_NUMBER$ NUMBER, ORA_ERR_MESG$ VARCHAR2(2000), ORA_ERR_ROWID$ UROWID(4000), "
                      "ORA_ERR_OPTYP$ VARCHAR2(2), ORA_ERR_TAG$ VARCHAR2(2000)";
    std::string unsupported;
    for (const std::vector<Value>& col : columns) {
        std::string name = col[0].asText(), type = col[1].asText();
        static const char* const lobs[] = {"CLOB", "NCLOB", "BLOB", "BFILE", "LONG", "LONG RAW", "XMLTYPE"};
        bool lob = std::any_of(std::begin(lobs), std::end(lobs), [&](const char* l) { return type == l; });
        if (!lob) ddl += ", " + quoteName(name) + " VARCHAR2(4000)";
        else if (!skipUnsupported) unsupported += (unsupported.empty() ? "" : ", ") + name;
    }
    if (!unsupported.empty()) throw OracleError::ora(20069, "Unsupported column type(s) found: " + unsupported);
    return ddl + ")";
}

}  // namespace tvx::oracle::sandbox
