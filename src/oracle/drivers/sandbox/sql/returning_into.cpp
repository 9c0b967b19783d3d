#include "oracle/drivers/sandbox/sql/returning_into.h"

#include <sqlite3.h>

#include <algorithm>

#include "oracle/drivers/sandbox/functions/oracle_format.h"
#include "oracle/drivers/sandbox/sandbox_connection.h"
#include "oracle/drivers/sandbox/sql/sql_lexer.h"
#include "oracle/oracle_error.h"

namespace tvx::oracle::sandbox {
namespace {

// A returned column as the bind variable takes it: DATE columns in the session's date format
// unless the variable is itself a date.
Value boundValue(sqlite3_stmt* st, int k, const BindVariable& target, const std::string& dateFormat)
{
    switch (sqlite3_column_type(st, k)) {
    case SQLITE_NULL: return Value::null();
    case SQLITE_INTEGER: return Value::integer(sqlite3_column_int64(st, k));
    case SQLITE_FLOAT: return Value::floating(sqlite3_column_double(st, k));
    default: break;
    }
    std::string text(reinterpret_cast<const char*>(sqlite3_column_text(st, k)), static_cast<size_t>(sqlite3_column_bytes(st, k)));
    const char* declared = sqlite3_column_decltype(st, k);
    if (declared && std::string(declared) == "DATE") {
        if (target.type == otDate) return Value::date(text);
        if (auto d = parseIsoDate(text)) return Value::text(formatDate(*d, dateFormat));
    }
    return Value::text(text);
}

}  // namespace

std::optional<ReturningInto> splitReturningInto(const std::string& sql)
{
    // most statements have no RETURN in them at all: they are not tokenized twice
    if (!containsNoCase(sql, "RETURN")) return std::nullopt;
    const std::vector<Token> tokens = tokenize(sql).tokens;
    if (tokens.empty() || !(tokens[0].is("INSERT") || tokens[0].is("UPDATE") || tokens[0].is("DELETE"))) return std::nullopt;
    int depth = 0;
    size_t returning = 0, into = 0;
    for (size_t i = 0; i < tokens.size() && !into; ++i) {
        const Token& t = tokens[i];
        if (t.sym("(")) ++depth;
        else if (t.sym(")")) --depth;
        else if (depth == 0 && !returning && (t.is("RETURNING") || t.is("RETURN"))) returning = i;
        else if (depth == 0 && returning && t.is("INTO")) into = i;
    }
    if (!into) return std::nullopt;
    ReturningInto r;
    size_t i = into + 1;
    for (;;) {
        if (i >= tokens.size() || tokens[i].kind != TokenKind::Bind) return std::nullopt;
        std::string name = upperAscii(tokens[i].text);
        if (!name.empty() && name[0] == ':') name.erase(0, 1);
        r.targets.push_back(name);
        ++i;
        if (i < tokens.size() && tokens[i].sym(",")) { ++i; continue; }
        break;
    }
    while (i < tokens.size() && (tokens[i].sym(";") || tokens[i].kind == TokenKind::End)) ++i;
    if (i != tokens.size()) return std::nullopt;
    r.sql = sql.substr(0, tokens[into].begin);
    if (tokens[returning].is("RETURN"))  // Oracle's other spelling; SQLite knows only this one
        r.sql.replace(tokens[returning].begin, tokens[returning].end - tokens[returning].begin, "RETURNING");
    while (!r.sql.empty() && (r.sql.back() == ' ' || r.sql.back() == '\n' || r.sql.back() == '\r' || r.sql.back() == '\t'))
        r.sql.pop_back();
    return r;
}

StatementResult executeReturningInto(SandboxConnection& c, const ReturningInto& r, std::vector<BindVariable>& binds,
                                     Cursor& cursor)
{
    std::vector<BindVariable*> targets;
    for (const std::string& name : r.targets) {
        BindVariable* b = nullptr;
        for (auto& v : binds)
            if (upperAscii(v.name) == name) b = &v;
        if (!b) throw OracleError::ora(1008, "not all variables bound");
        targets.push_back(b);
    }
    const std::string dateFormat = c.context().nlsDateFormat;
    std::vector<std::vector<Value>> rows;
    size_t columns = 0;
    c.returnedRows = [&](sqlite3_stmt* st) {
        columns = static_cast<size_t>(sqlite3_column_count(st));
        if (rows.size() > 1) return;  // one too many is enough to fail
        std::vector<Value> row;
        for (size_t k = 0; k < columns && k < targets.size(); ++k) row.push_back(boundValue(st, static_cast<int>(k), *targets[k], dateFormat));
        rows.push_back(std::move(row));
    };
    struct Clear {
        SandboxConnection& c;
        ~Clear() { c.returnedRows = nullptr; }
    } clear{c};
    // the statement is undone when it returns more than one row, inside the user's transaction
    c.beginIfNeeded();
    c.exec("SAVEPOINT sbx_returning_into");
    StatementResult result;
    try {
        result = c.execute(r.sql, binds, cursor);
        if (rows.size() > 1) throw OracleError::ora(1422, "exact fetch returns more than requested number of rows");
        if (!rows.empty() && columns < targets.size()) throw OracleError::ora(947, "not enough values");
        if (!rows.empty() && columns > targets.size()) throw OracleError::ora(913, "too many values");
    } catch (...) {
        c.exec("ROLLBACK TO sbx_returning_into");
        c.exec("RELEASE sbx_returning_into");
        throw;
    }
    c.exec("RELEASE sbx_returning_into");
    for (size_t k = 0; k < targets.size(); ++k) targets[k]->value = rows.empty() ? Value::null() : rows[0][k];
    return result;
}

}  // namespace tvx::oracle::sandbox
