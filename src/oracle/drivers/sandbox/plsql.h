// What the rest of the sandbox calls of the PL/SQL engine (plsql/): compiling unit sources,
// running blocks, stored functions in SQL.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "oracle/driver.h"
#include "oracle/drivers/sandbox/sql/sql_lexer.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_context;

namespace tvx::oracle::sandbox {

class SandboxConnection;
struct PreparedSql;
namespace plsql {
struct RowCapture;
class Engine;
class PlValue;
}

// A compile error: 1-based line and column in the unit's source.
struct PlsqlSyntaxError {
    int line;
    int position;
    std::string text;
};

// Checks that a unit's source parses ("PROCEDURE p IS ... END;"). Returns the errors found.
std::vector<PlsqlSyntaxError> checkUnitSource(const std::string& type, const std::string& source);

// For SQLite's "no such function: NAME": registers the stored function NAME of the session's
// schema with SQLite. False when there is no such function (or it is registered already).
bool registerStoredFunction(SandboxConnection& connection, const std::string& sqliteMessage);

// For SQLite's "no such column: NAME" where NAME is a stored function without arguments:
// writes the calls into `sql` (the SQLite text) and says so.
bool callWithoutParentheses(SandboxConnection& connection, const std::string& sqliteMessage, std::string& sql);
// Runs SQL's call into the engine (a stored function, a method) and sets its result.
void runFromSql(SandboxConnection& c, sqlite3_context* ctx, const std::function<plsql::PlValue(plsql::Engine&)>& call);
// SBX_ATTR(object, 'NAME'), SBX_METHOD(object, 'NAME', args...) and SBX_SET_ATTR(object, 'NAME',
// value), which stand for object.name in SQL. False for any other name.
bool registerObjectFunction(SandboxConnection& connection, const std::string& name);
// Whether `name` (a column's declared type) is a stored object type.
bool isObjectType(SandboxConnection& connection, const std::string& name);
// A stored object type's attributes in order, its supertypes' first; none for any other name.
std::vector<std::string> objectAttributeNames(SandboxConnection& connection, const std::string& name);
// SBX_OBJECT, the collation of SBX_OBJ_KEY's keys: two instances of a type with an ORDER method
// compare by what it answers. Registered when the session opens.
bool registerObjectCollation(SandboxConnection& connection);
// SBX_COLLECT (the COLLECT aggregate) and SBX_CAST_COLLECT(type, table). False for any other name.
bool registerCollectFunction(SandboxConnection& connection, const std::string& name);
// TYPE(args) and TYPE.STATIC_METHOD(args) of a stored object or collection type. False when
// `dotted` names none.
bool registerTypeFunction(SandboxConnection& connection, const std::string& dotted);
// "a NUMBER, b VARCHAR2(10)": the attributes of the object type `name` (as a statement writes
// it) as its CREATE TYPE declared them, the supertypes' first; empty when it names none.
std::string objectAttributeColumns(SandboxConnection& connection, const std::string& name);
// The PLSQL_CCFLAGS owner.name (of `type`) was last compiled with ("" for none).
std::string storedCcflags(sqlite3* db, const std::string& owner, const std::string& name, const std::string& type);
// True while a stored function called by a query runs outside any autonomous unit of its own.
bool insideQueryCall(SandboxConnection& connection);

// Triggers: the catalog main.sbx_triggers and the SQLite triggers that stand for its entries.
void createTriggerCatalog(sqlite3* db);
std::vector<std::string> tableColumnNames(sqlite3* db, const std::string& owner, const std::string& table);
// For SQLite's "no such function: DBMS_LOB.X": DBMS_LOB's read functions for SQL.
bool registerLobFunction(SandboxConnection& connection, const std::string& name);

void registerTriggerFunctions(SandboxConnection& connection);
// SBX_CURSOR(text): the value CURSOR(subquery) passes to a function.
void registerCursorExpressions(sqlite3* db);
// For SQLite's "no such function: DBMS_RANDOM.VALUE" and the like: the supplied packages'
// functions for SQL. False when `dotted` names none.
bool registerSuppliedFunction(SandboxConnection& connection, const std::string& dotted);
// Keeps the rows each transaction writes, which an autonomous PL/SQL unit sets aside.
void trackTransactionRows(SandboxConnection& connection);
// The users' schemas the open transaction wrote (the catalog left out), and the rows it wrote in
// each of their tables, by rowid.
struct WrittenTable {
    std::string schema, table;
    std::vector<long long> rows;
};
std::vector<WrittenTable> transactionRows(sqlite3* db);
// The catalog's rows the open transaction wrote (schema "main").
std::vector<WrittenTable> catalogRows(sqlite3* db);
void recordTrigger(SandboxConnection& connection, const std::string& owner, const std::string& name, const std::string& source);
void forgetTrigger(SandboxConnection& connection, const std::string& owner, const std::string& name);
void setTriggerEnabled(SandboxConnection& connection, const std::string& owner, const std::string& name, bool enabled);
void setTableTriggersEnabled(SandboxConnection& connection, const std::string& owner, const std::string& table, bool enabled);
void refreshTriggerHooks(SandboxConnection& connection, const std::string& owner, const std::string& table);
void dropTableTriggers(SandboxConnection& connection, const std::string& owner, const std::string& table);
// A DDL statement as the triggers on DDL events see it: ORA_SYSEVENT ("CREATE"),
// ORA_DICT_OBJ_TYPE ("TABLE"), ORA_DICT_OBJ_OWNER and ORA_DICT_OBJ_NAME.
struct DdlEvent {
    std::string event, objectType, owner, name;
};
// None when `p` is no DDL statement, or one run by another or by a trigger on one.
std::optional<DdlEvent> ddlEventOf(SandboxConnection& connection, const PreparedSql& p);
// The connection's triggers on `ev` at BEFORE or AFTER. Throws OracleError (ORA-00604 and the
// trigger's own error).
void fireDdlTriggers(SandboxConnection& connection, const DdlEvent& ev, const std::string& timing);
// While one lives, DDL statements fire no triggers on DDL events: those run by a DDL statement
// itself or by such a trigger's body.
class DdlEventScope {
public:
    explicit DdlEventScope(plsql::Engine& e);
    ~DdlEventScope();
    DdlEventScope(const DdlEventScope&) = delete;
    DdlEventScope& operator=(const DdlEventScope&) = delete;

private:
    plsql::Engine& e_;
    bool was_;
};
// Statement triggers of the DML statement `tokens`, BEFORE or AFTER it. Throws OracleError.
void fireStatementTriggers(SandboxConnection& connection, const std::vector<Token>& tokens, const std::string& timing);
std::vector<std::string> updatedColumns(const std::vector<Token>& tokens);
bool triggersExist(SandboxConnection& connection);
// The table and event of a DML statement's tokens: INSERT INTO t, UPDATE t, DELETE [FROM] t.
// `owner` is `user` when the text does not name one.
bool dmlTarget(const std::vector<Token>& tokens, const std::string& user, std::string& owner, std::string& table, std::string& event);

// A DML statement on a table with row triggers runs row by row. While a RowDml lives, the SQLite
// statement `sql` only hands over the rows it would write; finish() then passes each through the
// BEFORE row triggers, writes it with a one-row statement and passes it through the AFTER row
// triggers. Rows a foreign key's action changes on the way fire their own table's row triggers.
void registerRowCapture(SandboxConnection& connection);
class RowDml {
public:
    RowDml(SandboxConnection& connection, const std::string& sql);
    ~RowDml();
    RowDml(const RowDml&) = delete;
    RowDml& operator=(const RowDml&) = delete;
    // After SQLite's statement: the rows processed (`sqliteRows` when SQLite wrote them itself).
    // `returned` sees each row a RETURNING clause gives back; `failed` makes the error of a
    // one-row statement that failed.
    long long finish(const PreparedSql& p, long long sqliteRows, const std::function<void(sqlite3_stmt*)>& returned,
                     const std::function<OracleError(int rc, sqlite3_stmt* st)>& failed);

private:
    long long run(const PreparedSql& p, const std::function<void(sqlite3_stmt*)>& returned,
                  const std::function<OracleError(int rc, sqlite3_stmt* st)>& failed);
    SandboxConnection& c_;
    std::unique_ptr<plsql::RowCapture> rows_;
    plsql::RowCapture* saved_;
};

// Whether PL/SQL runs inside a SQL statement: its own statements need no savepoint of their own.
bool insideSqlCallback(SandboxConnection& connection);

// TABLE(f(args)) in SQL: the name of the SQLite table-valued function (made on first use) that
// gives f's rows, with their attributes as columns; empty when f is no function returning a
// collection.
std::string tableFunctionModule(SandboxConnection& connection, const std::string& dotted);

// Runs an anonymous block (or CALL statement) with the host's bind variables.
void runPlsqlBlock(SandboxConnection& connection, const std::string& text, std::vector<BindVariable>& binds);

}  // namespace tvx::oracle::sandbox
