// The PL/SQL engine of one sandbox session: scopes, frames, packages with their state, and the
// entry points the connection calls (blocks, stored calls, functions from SQL, triggers).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "oracle/driver.h"
#include "oracle/drivers/sandbox/plsql.h"
#include "oracle/drivers/sandbox/plsql/ast.h"
#include "oracle/drivers/sandbox/sandbox_connection.h"

namespace tvx::oracle::sandbox::plsql {

// An error travelling through PL/SQL: its ORA code and text, the ORA-06512 lines gathered on
// the way out, and for a user-defined exception the declaration it names.
struct PlError {
    int code = 0;                 // ORA number; 1 for a user-defined exception without a number
    std::string message;          // "ORA-01403: no data found"
    std::string stack;            // "\nORA-06512: at line 3" ...
    size_t keptStack = 0;         // how much of stack the errors kept below this one take
    const void* userId = nullptr;
    std::string userName;
    int offset = -1;              // in an anonymous block: where it stopped, in characters
    bool located = false;         // the innermost frame has added its line
};

// A FOR UPDATE cursor's rows, read at OPEN, with the rowids WHERE CURRENT OF names.
struct HeldRows {
    std::vector<std::vector<PlValue>> rows;
    std::vector<long long> rowids;
    size_t next = 0;
    long long current = -1;
    long long transaction = 0;  // Engine::transactionEnds_ at OPEN
};

struct CursorState {
    Cursor cursor;
    bool open = false, fetchedAny = false, lastFound = false;
    long long rowCount = 0;
    std::vector<std::string> columns;
    std::vector<DataKind> kinds;
    bool forUpdate = false;  // SELECT ... FOR UPDATE: its LOBs may be written
    std::shared_ptr<HeldRows> held;  // FOR UPDATE of one table: its rows, read whole at OPEN
};

struct Scope;

struct Var {
    PlValue value;
    TypePtr type;
    bool constant = false;
};

struct SubRef {
    const Subprogram* sub = nullptr;
    Scope* scope = nullptr;            // where it was declared
    std::shared_ptr<const Unit> unit;  // keeps the parse alive
    struct PackageState* package = nullptr;
};

struct Entry {
    enum class Kind { Var, Cursor, Type, Exception, Subs } kind = Entry::Kind::Var;
    Var var;
    const Declaration* decl = nullptr;  // Cursor
    std::shared_ptr<CursorState> cursor;
    TypePtr type;                       // Type
    const void* exceptionId = nullptr;
    int exceptionCode = 0;              // PRAGMA EXCEPTION_INIT (positive ORA number)
    std::vector<SubRef> subs;
};

struct Scope {
    Scope* parent = nullptr;
    std::string label;  // the block's label; a subprogram's parameters: its name
    bool parameters = false;  // a subprogram's parameters: the call stack names it
    std::unordered_map<std::string, Entry> names;
    struct PackageState* package = nullptr;  // the package whose members this scope holds
};

struct PackageState {
    std::string owner, name;
    std::shared_ptr<const Unit> spec, body;
    Scope scope;        // public members
    Scope privateScope; // the body's own declarations; parent: scope
    bool initialized = false;
};

// The row a trigger runs for.
struct TriggerRow {
    std::shared_ptr<Record> newRow, oldRow;
    std::string newName = "NEW", oldName = "OLD";
    std::string event;  // INSERT, UPDATE, DELETE
    std::string table;  // "OWNER.TABLE": its row trigger may not touch it
    const std::vector<std::string>* updated = nullptr;  // the columns an UPDATE sets: UPDATING('COL')
    const DdlEvent* ddl = nullptr;                      // a trigger on a DDL event: the event
};

// A trigger about to fire, its unit loaded.
struct LoadedTrigger {
    std::string owner, name;
    std::shared_ptr<const Unit> unit;
    std::string section;  // a compound trigger: the timing point that fires ("AFTER EACH ROW" ...)
};

struct RowCapture;  // the rows a DML statement hands over (row_dml.cpp)

// The names a trigger's body sees, made once for all the rows of a statement.
struct TriggerScope {
    std::string label;  // OWNER.NAME
    std::unique_ptr<struct Scope> scope;
};

struct Frame {
    std::shared_ptr<const Unit> unit;
    std::string label;          // "OWNER.NAME" of a stored unit; empty for an anonymous block
    Scope* scope = nullptr;
    PackageState* package = nullptr;
    TriggerRow* trigger = nullptr;
    std::vector<BindVariable>* binds = nullptr;  // the host's, in an anonymous block
    size_t statementAt = 0;                      // byte offset of the statement running
    std::optional<PlValue> returned;
    std::shared_ptr<Collection> piped;  // a pipelined function's rows so far
    bool ownerRights = false;           // runs with its owner's rights: the session's come back when it ends
};

enum class Flow { Normal, Exit, Continue, Return, Goto };

// The names an embedded SQL statement brings: its tables and aliases, and their columns.
struct SqlScope {
    std::set<std::string> qualifiers, columns;
    size_t columnListBegin = 0, columnListEnd = 0;  // INSERT INTO t (these) names t's columns
};

// What overload resolution knows of an argument before the call.
enum class ArgKind { Unknown, Number, Text, Date, Boolean, Composite };
struct CallArg {
    std::string name;  // named notation
    ArgKind kind = ArgKind::Unknown;
};
ArgKind argKindOf(const PlValue& v);

// A function SQL may call: standalone (package empty) or a package's public function.
struct SqlCallable {
    std::string owner, package, name;
};

class Engine {
public:
    explicit Engine(SandboxConnection& c);
    ~Engine();

    // entry points
    void runBlock(const std::string& text, std::vector<BindVariable>& binds);
    // `dotted` as SQL wrote it: F, PKG.F, OWNER.F, OWNER.PKG.F; resolved for the session's user.
    std::optional<SqlCallable> sqlFunction(const std::string& dotted);
    PlValue callFromSql(const std::string& dotted, std::vector<PlValue> args);
    // TABLE(f(args)): the names of the columns of f's rows, and the rows of one call.
    std::vector<std::string> tableColumns(const std::string& dotted);
    std::vector<std::vector<PlValue>> tableRows(const std::string& dotted, std::vector<PlValue> args);
    TypePtr constructedCollection(const std::string& dotted);  // null unless a nested table or VARRAY type
    std::map<std::string, std::string> pipeModules_;  // SQLite's table-valued functions by their column names
    void fireTrigger(const std::string& owner, const std::string& name, TriggerRow& row);
    void runTrigger(const LoadedTrigger& t, TriggerRow& row);
    TriggerScope triggerScope(const LoadedTrigger& t, TriggerRow& row);
    void runTrigger(const LoadedTrigger& t, TriggerRow& row, TriggerScope& scope);
    void forgetUnits();
    void forgetUnit(const std::string& owner, const std::string& name);
    bool revalidate(const std::string& owner, const std::string& name, const std::string& type);  // true: valid now

    SandboxConnection& connection() { return c_; }

    // ---- used by the parts of the interpreter ----
    Frame& frame() { return *frames_.back(); }
    const std::vector<Frame*>& frames() const { return frames_; }
    std::string dateFormat() const;
    [[noreturn]] void raise(int code, const std::string& text);
    [[noreturn]] void raiseValueError(const std::string& detail);
    PlError fromOracle(const OracleError& e) const;

    // statements
    Flow execList(const StmtList& list);
    Flow exec(const Stmt& s);
    Flow runBlockNode(const Block& b, Scope* parentScope);
    Flow runBlockBody(const Block& b, Scope* parentScope);
    // the last FORALL: rows per round (SQL%BULK_ROWCOUNT) and, SAVE EXCEPTIONS, the failed rounds
    std::vector<long long> bulkRowCounts_;
    std::vector<std::pair<long long, int>> bulkExceptions_;  // round (1-based), ORA number
    int autonomousDepth_ = 0;  // running inside a PRAGMA AUTONOMOUS_TRANSACTION unit
    long long transactionEnds_ = 0;  // the session's COMMITs and ROLLBACKs: they release FOR UPDATE cursors' rows
    std::shared_ptr<struct RandomState> random_;  // DBMS_RANDOM's generator, made on first use
    std::shared_ptr<struct DbmsSqlState> dbmsSql_;  // DBMS_SQL's cursors
    const struct ForallRows* forallRows_ = nullptr;  // the rounds of the FORALL INSERT running
    bool forallModule_ = false;  // the table-valued function that reads them is registered
    std::vector<std::shared_ptr<struct CompoundState>> compoundStates_;  // compound triggers' variables, per statement
    void declare(const std::vector<Declaration>& decls, Scope& scope, PackageState* package);

    // expressions
    PlValue eval(const Expr& e);
    bool truth(const Expr& e);  // NULL counts as false
    PlValue* lvalue(const Expr& e, TypePtr* type = nullptr);
    void assign(const Expr& target, PlValue v);
    PlValue coerce(PlValue v, const TypeSpec* t, size_t at);
    PlValue intervalValue(const PlValue& v, const TypeSpec& t);
    PlValue initialValue(const TypePtr& t);
    TypePtr withComponentsResolved(const TypePtr& t);
    TypePtr resolveType(const TypePtr& t);
    TypePtr storedType(const std::string& dotted);  // CREATE TYPE's; null when there is none
    PlValue construct(const TypePtr& t, const NamePart& call);
    void constructCollection(Collection& c, const NamePart& call);
    void constructRecord(const TypeSpec& t, Record& r, const NamePart& call);
    const Var* anchorVariable(const std::string& name);
    Entry* lookup(const std::string& name);
    Entry* lookupIn(Scope* s, const std::string& name);
    PlValue callNamed(const Expr& e, size_t partIndex, bool wantValue);
    bool callBuiltin(const std::string& name, const NamePart& p, PlValue& result);
    PlValue evalSqlFunction(const std::string& text, const std::vector<PlValue>& args);
    PlValue* bindValue(const std::string& name, const std::string& field, bool create);

    // SQL
    long long runSql(const Unit& u, const SqlText& q, std::vector<std::vector<PlValue>>* rows, size_t maxRows,
                     std::vector<std::string>* names = nullptr);
    void openCursor(CursorState& c, const std::string& sql, std::vector<BindVariable>& binds);
    void openQuery(CursorState& c, const std::string& sql, std::vector<BindVariable>& binds);  // as it is, never held
    bool fetchRow(CursorState& c, std::vector<PlValue>& row);
    void closeCursor(CursorState& c);
    void writeLob(const LobRef& ref, const std::string& content);  // ORA-22920 unless the row is locked
    // The text is built once per statement of the unit, kept under `cacheKey` (the SqlText's own
    // address when none is given: pass one for a SqlText that does not outlive the call).
    std::string sqlFor(const Unit& u, const SqlText& q, std::vector<BindVariable>& binds, const void* cacheKey = nullptr);
    const Unit::BuiltSql& builtSql(const Unit& u, const SqlText& q, const void* cacheKey = nullptr);
    std::vector<PlValue> pathValues(const Unit::BuiltSql& b);  // this moment's values of its :PLBn
    void addHostBinds(const Unit::BuiltSql& b, std::vector<BindVariable>& binds);
    std::vector<BindVariable> toBinds(const std::vector<PlValue>& values);
    PlValue elementForSql(const std::string& coll, const std::string& index);
    // TABLE(var) / TABLE(CAST(var AS t)) over a collection variable at token k: its name and
    // last token; the subquery that stands for it; the collection as the JSON that subquery reads.
    bool collectionTableAt(const Unit& u, size_t k, size_t end, std::string& variable, size_t& last);
    bool recordValuesAt(const Unit& u, const SqlText& q, size_t k, std::vector<std::vector<std::string>>& fields, size_t& last);
    std::string collectionTableSql(const std::string& variable, const std::string& bind);
    PlValue collectionAsJson(const std::string& variable);
    std::string collectionTableSql(const Collection* c, const std::string& bind);
    PlValue collectionAsJson(const Collection* c);
    // Dynamic SQL: TABLE(:b) over a collection bound by USING becomes that subquery, and every
    // collection among `values` its JSON.
    std::string bindDynamicCollections(const std::string& sql, std::vector<PlValue>& values);
    SqlScope sqlScopeOf(const Unit& u, const SqlText& q);
    std::vector<std::string> variablePath(const Unit& u, const SqlText& q, size_t k, size_t& last, std::optional<SqlScope>& scope);
    // label.name: a variable of the enclosing block labelled `label` (or of the subprogram so named)
    Entry* lookupQualified(const std::string& label, const std::string& name);
    void checkMutating(const Unit& u, size_t begin, size_t end);
    long long sqlRowCount() const { return sqlRowCount_; }

    // calls
    // `self`: a method's instance, its first parameter (written back when the method may change it)
    PlValue invoke(const SubRef& ref, const std::vector<Arg>& args, size_t at, bool wantValue, PlValue* self = nullptr);
    PlValue invokeValues(const SubRef& ref, std::vector<PlValue> values, bool wantValue, std::vector<PlValue>* outs);
    std::optional<SubRef> findStored(const std::string& owner, const std::string& name);
    // The overload of `subs` that fits the arguments best; null when none does.
    const SubRef* pickOverload(const std::vector<SubRef>& subs, const std::vector<CallArg>& args, bool wantValue);
    const SubRef& chooseOverload(const Entry& en, const NamePart& call, bool wantValue);
    ArgKind staticKind(const Expr& e);
    TypePtr resolveTypeQuietly(const TypePtr& t);
    // Another schema's unit: the session's user needs EXECUTE on it.
    bool mayExecute(const std::string& owner, const std::string& name);
    PackageState* package(const std::string& owner, const std::string& name, bool mustExist);
    std::shared_ptr<const Unit> loadUnit(const std::string& owner, const std::string& name, const std::string& type);
    bool supplied(const std::string& pkg, const std::string& proc, const NamePart& p, PlValue& result);

    // triggers
    std::vector<LoadedTrigger> tableTriggers(const std::string& owner, const std::string& table, const std::string& event,
                                             const std::string& timing, bool rowLevel, const std::vector<std::string>& updated);
    std::optional<PlValue> triggerPredicate(const NamePart& call);  // UPDATING('COL')
    bool anyTriggers();
    void forgetTriggerCount() { triggerCount_ = -1; }
    RowCapture* rowCapture_ = nullptr;  // the DML statement now gathering its rows
    std::string loopTarget_;  // the label an EXIT / CONTINUE names; empty: the innermost loop
    std::string gotoTarget_;  // the label a GOTO on its way out is looking for
    bool inDdlEvent_ = false;          // a DDL statement or a trigger on one runs (DdlEventScope)
    int sqlCallbackDepth_ = 0;         // running inside a SQL statement (a row trigger, a function)

    // errors
    int sqlCode() const { return currentError_ ? currentError_->code : 0; }
    std::optional<PlError> currentError_;
    std::string pendingOutput_;

private:
    void enterFrame(Frame& f);
    void leaveFrame();
    void checkDepth(size_t at);

    SandboxConnection& c_;
    std::vector<Frame*> frames_;
    std::map<std::string, std::shared_ptr<const Unit>> units_;  // "TYPE OWNER.NAME"
    std::map<std::string, std::unique_ptr<PackageState>> packages_;
    // packages forgotten while code runs: frames and scopes of the calls under way still point into them
    std::vector<std::unique_ptr<PackageState>> retiredPackages_;
    void retirePackage(std::map<std::string, std::unique_ptr<PackageState>>::iterator it);
    std::set<std::string> revalidating_;  // invalid units being compiled again
    long long sqlRowCount_ = -1;  // SQL%ROWCOUNT; -1 before the first statement
    friend struct FrameGuard;
    friend long long& sqlRowCountRef(Engine& e);
    char* stackBase_ = nullptr;
    int triggerCount_ = -1;
    long long triggersCheckedAt_ = -1;
    long long sourceVersion_ = -1;
};

struct FrameGuard {
    Engine& e;
    FrameGuard(Engine& engine, Frame& f) : e(engine) { e.enterFrame(f); }
    ~FrameGuard() { e.leaveFrame(); }
};

// A compound trigger's declarations, made when the triggering statement first needs them and
// kept until it ends. A statement starting or ending at this call depth ends the states left at it.
Scope* compoundState(Engine& e, const LoadedTrigger& t);
void endCompoundStatements(Engine& e);

// Runs an autonomous unit's block: the caller's uncommitted rows are set aside while it runs,
// so it neither sees them nor commits them; leaving it with work uncommitted is ORA-06519.
Flow runAutonomous(Engine& e, const std::function<Flow()>& body);
// Nested tables compared and combined: a MULTISET UNION / INTERSECT / EXCEPT [DISTINCT] b,
// x [NOT] MEMBER OF c, a [NOT] SUBMULTISET OF b; c IS [NOT] A SET, c IS [NOT] EMPTY;
// CARDINALITY(c) and SET(c) (false when `name` is neither).
PlValue collectionOperator(Engine& e, const std::string& op, const PlValue& a, const PlValue& b);
PlValue collectionCondition(Engine& e, const std::string& op, const PlValue& c);
bool collectionFunction(Engine& e, const std::string& name, const PlValue& c, PlValue& result);

// SYS.ODCIVARCHAR2LIST, DBMS_UTILITY.UNCL_ARRAY ...: null when `dotted` names no supplied type.
TypePtr suppliedType(const std::string& dotted);
// ORA_SYSEVENT, ORA_DICT_OBJ_NAME ... ORA_SQL_TXT: the names, and a call's value (nullopt for
// another name).
const std::set<std::string>& ddlEventFunctions();
std::optional<PlValue> ddlEventAttribute(Engine& e, const NamePart& call);
// The DDL event the innermost trigger on one fires for; none outside such a trigger.
const DdlEvent* currentDdlEvent(const Engine& e);
// DBMS_TYPES's constants by name (TYPECODE_NUMBER ...), DBMS_SQL's type codes (NUMBER_TYPE ...),
// and one of them as a value.
const std::map<std::string, int>& dbmsTypesConstants();
const std::map<std::string, int>& dbmsSqlTypeConstants();
bool typeCode(const std::map<std::string, int>& codes, const std::string& name, PlValue& r);

// FORALL: the rounds over a range, INDICES OF or VALUES OF, with SQL%BULK_ROWCOUNT and SAVE
// EXCEPTIONS; SQL%BULK_ROWCOUNT(i) and SQL%BULK_EXCEPTIONS read back.
Flow runForall(Engine& e, const Stmt& s);
// FORALL's INSERT ... VALUES as one INSERT ... SELECT over the rounds' values; false (nothing
// done) when the statement or a trigger asks for the rounds one by one.
bool forallInsertAtOnce(Engine& e, const Stmt& body, const std::string& var, Var& index, const std::vector<int64_t>& rounds);
PlValue bulkAttribute(Engine& e, const Expr& attribute);

// Object types: a TYPE BODY readied once loaded (SELF first, bare attributes as SELF's); a
// MEMBER method on an instance, a STATIC one on the type; a user-defined constructor (false
// when none takes these arguments); two instances compared by MAP or ORDER.
void prepareTypeBody(Engine& e, Unit& body);
PlValue callMethod(Engine& e, PlValue& self, const NamePart& call);
PlValue callStatic(Engine& e, const std::string& objectType, const NamePart& call);
bool constructObject(Engine& e, const TypePtr& t, const NamePart& call, PlValue& result);
int compareObjects(Engine& e, const PlValue& a, const PlValue& b);
std::shared_ptr<const Unit> typeBodyOf(Engine& e, const std::string& objectType);
// Object subtypes (object_subtypes.cpp): OWNER.NAME of the supertype ("" for none); the
// supertype's attributes put before the type's own; the method `pick` finds in the type's body
// or the nearest supertype's; x IS [NOT] OF (...) and TREAT(x AS t)[.path] of the value v.
std::string supertypeOf(Engine& e, const std::string& objectType);
void inheritAttributes(Engine& e, const std::string& objectType, TypeSpec& t);
struct InheritedMethod {
    const Subprogram* sub = nullptr;
    std::shared_ptr<const Unit> body;
};
InheritedMethod findInherited(Engine& e, std::string objectType, const std::function<const Subprogram*(const Unit&)>& pick);
// The MAP method instances of the type compare by, else its ORDER method, else none.
InheritedMethod comparisonMethod(Engine& e, const std::string& objectType);
PlValue objectTypeOperator(Engine& e, const Expr& x, PlValue v);
// Whether v is an instance of the type named `type` (or, unless `only`, of one of its subtypes).
bool instanceOfType(Engine& e, const PlValue& v, const std::string& type, bool only);
// TREAT(x AS t).method(...) as a statement; ORA-30625 when x is NULL or no t.
void treatCall(Engine& e, const Expr& x);
// An error not yet placed gets the ORA-06512 line of byte `at` of the frame running.
void locateError(Engine& e, PlError& err, size_t at);
// (SELF AS t).procedure(...) as a statement: the instance it changes goes back to SELF.
void superCall(Engine& e, const Expr& x);
// The method of an object type's body named `name` taking `args` arguments (SELF aside); for
// MAP, the type's MAP method whatever its name.
const Subprogram* typeMethod(const Unit& body, const std::string& name, size_t args, Subprogram::Method want);
// Objects and collections in SQL, from the values a SQL function gets: t(args) of a stored type,
// instance.method(args), type.static_method(args).
PlValue sqlConstruct(Engine& e, const TypePtr& t, std::vector<PlValue> args);
PlValue sqlMethod(Engine& e, const PlValue& self, const std::string& name, std::vector<PlValue> args);
PlValue sqlStatic(Engine& e, const std::string& objectType, const std::string& name, std::vector<PlValue> args);

// FOR UPDATE cursors: OPEN reads the rows with their rowids; CURRENT OF names the last one fetched.
void holdForUpdate(Engine& e, CursorState& c, const std::string& sql, std::vector<BindVariable>& binds);
bool fetchHeld(Engine& e, CursorState& c, std::vector<PlValue>& row);
PlValue currentRowid(Engine& e, const std::string& cursorName);

// Before an autonomous unit's COMMIT: ORA-00060 when it changed a row its caller holds.
void checkAutonomousCommit(Engine& e);

// Line and column (1-based, in characters) of a byte offset.
std::pair<int, int> lineAndColumn(const std::string& text, size_t offset);

// The exception names PL/SQL predefines, with their ORA numbers.
int predefinedException(const std::string& name);
std::string oracleMessage(int code, const std::string& text);

}  // namespace tvx::oracle::sandbox::plsql
