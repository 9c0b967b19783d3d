// The parsed form of PL/SQL units: each node keeps the byte offset where it starts, so errors
// name the line and column the user wrote.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "oracle/drivers/sandbox/plsql/value.h"
#include "oracle/drivers/sandbox/sql/sql_lexer.h"

namespace tvx::oracle::sandbox::plsql {

struct Expr;
struct Stmt;
struct Block;
struct Subprogram;
using ExprPtr = std::unique_ptr<Expr>;
using StmtList = std::vector<std::unique_ptr<Stmt>>;

struct TypeSpec {
    enum class Base { Any, Number, Integer, Text, Date, Boolean, Lob, Record, Table, RefCursor, Named };
    Base base = Base::Any;
    int length = 0;              // VARCHAR2(n): the most characters
    bool notNull = false;
    bool ranged = false;                    // SUBTYPE ... RANGE low..high: values outside are ORA-06502
    double rangeLow = 0, rangeHigh = 0;
    char interval = 0;                      // 'D': INTERVAL DAY TO SECOND, 'Y': YEAR TO MONTH (Text holding Oracle's form)
    int leading = 2, fraction = 6;          // the interval's precisions
    std::string name;            // Named: a user type; %TYPE / %ROWTYPE: the referenced name
    std::string attribute;       // "TYPE" or "ROWTYPE" for anchored types
    std::vector<std::pair<std::string, std::shared_ptr<TypeSpec>>> fields;  // Record
    std::vector<std::shared_ptr<const Expr>> fieldDefaults;  // Record: per field, null when none
    std::shared_ptr<TypeSpec> element;  // Table
    bool indexByText = false, dense = false;
    std::shared_ptr<TypeSpec> indexKey;  // INDEX BY a subtype or an anchored type: resolved when used
    std::string objectName;      // a stored object type's OWNER.NAME: its values have methods
    std::string supertype;       // CREATE TYPE ... UNDER [owner.]parent: as written
    bool notInstantiable = false;  // NOT INSTANTIABLE: no constructor
    bool notFinal = false;         // NOT FINAL: subtypes may be made UNDER it
    bool inherited = false;        // the supertype's attributes have been put first
    std::vector<std::string> memberMethods, staticMethods;  // an object type's methods as its specification names them
    std::string storedName;      // a stored collection type's OWNER.NAME: SQL shows it with its values
    size_t at = 0;
};
using TypePtr = std::shared_ptr<TypeSpec>;

struct Arg {
    std::string name;  // named notation; empty when positional
    ExprPtr key;       // `index => value` in a collection's qualified expression
    ExprPtr value;
};

// One link of a dotted name: `pkg`, `f(1, x => 2)`, `coll(3)`.
struct NamePart {
    std::string name;
    bool call = false;
    std::vector<Arg> args;
    size_t at = 0;
};

struct Expr {
    enum class Kind { Literal, Name, Bind, Unary, Binary, IsNull, Between, In, Like, Case, SqlFragment };
    Kind kind = Kind::Literal;
    size_t at = 0, end = 0;      // byte range in the unit's text
    std::string op;              // operator, bind name
    std::string attribute;       // Name%FOUND, %ROWCOUNT ...
    size_t tokBegin = 0, tokEnd = 0;  // SqlFragment: its tokens
    bool negated = false;        // NOT BETWEEN / NOT IN / NOT LIKE / IS NOT NULL
    PlValue literal;
    std::vector<NamePart> parts; // Name; Bind: the fields after :new
    std::vector<ExprPtr> kids;   // operands; Case: [selector?] when/then pairs, else
    bool hasSelector = false, hasElse = false;
    int depth = 1;                 // of the operator tree below this node
    mutable bool builtin = false;  // Name: found to be a built-in function; later runs go there first
    mutable signed char opCode = -1;  // Unary / Binary: `op` decoded on the first run (an Operator)
};

struct SqlText {
    size_t begin = 0, end = 0;   // token range of the statement, INTO list taken out
    size_t intoBegin = 0, intoEnd = 0;
    std::vector<ExprPtr> into;   // SELECT ... INTO / RETURNING ... INTO / FETCH ... INTO targets
    bool bulk = false;
    bool returning = false;      // DML ... RETURNING: `into` takes the rows SQLite returns
};

struct Handler {
    std::vector<std::string> names;  // exception names, OTHERS
    std::vector<size_t> at;          // where each name is
    StmtList body;
};

struct Stmt {
    enum class Kind {
        Null, Assign, Call, If, Loop, While, ForRange, ForCursor, Exit, Continue, Return, Raise, Sql,
        Open, Fetch, Close, ExecImmediate, Block, Case, Commit, Rollback, Savepoint, PipeRow, Goto
    };
    Kind kind = Kind::Null;
    size_t at = 0;
    ExprPtr target;                       // Assign, Call, Fetch/Close/Open: the cursor
    ExprPtr value;                        // Assign, Return, Exit WHEN, While, Open FOR text, Exec text
    std::vector<ExprPtr> conditions;      // If/Case: one per branch
    std::vector<StmtList> branches;       // If/Case: bodies; the last is ELSE when hasElse
    bool hasElse = false;
    StmtList body;                        // loops
    std::string label, var;               // loop label (the last one written); FOR variable; Raise exception name; GOTO label
    std::vector<std::string> labels;      // every <<label>> before the statement: GOTO's targets
    size_t varAt = 0;                     // where `var` is written
    bool reverse = false;
    bool forall = false;                  // FORALL: SQL%ROWCOUNT counts every round
    enum class Bounds { Range, IndicesOf, ValuesOf } bounds = Bounds::Range;  // FORALL: where the indexes come from
    bool saveExceptions = false;          // FORALL ... SAVE EXCEPTIONS
    ExprPtr low, high;                    // ForRange; ForCursor: low is the cursor name; FORALL INDICES OF c BETWEEN low AND high
    ExprPtr collection;                   // FORALL INDICES OF / VALUES OF: the collection
    SqlText sql;                          // Sql, Open FOR select, ForCursor select, Fetch INTO
    bool hasSql = false;
    std::vector<ExprPtr> usingArgs;       // EXECUTE IMMEDIATE / OPEN FOR USING
    std::vector<std::string> usingModes;
    std::unique_ptr<Block> block;
    std::vector<ExprPtr> fetchInto;
};

struct Param {
    std::string name;
    bool in = true, out = false;
    TypePtr type;
    ExprPtr defaultValue;
    size_t at = 0;
};

struct Declaration {
    enum class Kind { Variable, Constant, Exception, Cursor, Type, Subtype, Pragma, Subprogram };
    Kind kind = Kind::Variable;
    std::string name;
    size_t at = 0;
    TypePtr type;
    ExprPtr init;
    // Cursor: parameters and query; Pragma EXCEPTION_INIT: name and code
    std::vector<Param> params;
    SqlText query;
    std::string pragma;
    int errorCode = 0;
    std::shared_ptr<Subprogram> sub;
};

struct Block {
    std::string label;
    std::vector<Declaration> decls;
    StmtList body;
    std::vector<Handler> handlers;
    bool hasHandlers = false;
    bool autonomous = false;  // PRAGMA AUTONOMOUS_TRANSACTION
    size_t at = 0;
};

struct Subprogram {
    std::string name;
    bool function = false;
    bool pipelined = false;        // its rows come from PIPE ROW
    enum class Method { None, Member, Static, Constructor, Map, Order } method = Method::None;  // in a TYPE BODY
    std::vector<Param> params;
    TypePtr returnType;
    std::unique_ptr<Block> block;  // null for a declaration only (package spec, forward)
    size_t at = 0;
};

struct TriggerInfo {
    std::string timing;                 // BEFORE, AFTER, INSTEAD OF
    std::vector<std::string> events;    // INSERT, UPDATE, DELETE
    std::vector<std::string> updateColumns;
    std::string tableOwner, table;
    // a trigger on DDL events (CREATE, DROP, DDL ...): SCHEMA (its owner's, or tableOwner's) or DATABASE
    std::string baseObject;
    bool forEachRow = false;
    bool disabled = false;              // created DISABLE
    std::vector<std::string> follows;   // FOLLOWS [owner.]trigger, ...
    std::string newName = "NEW", oldName = "OLD";
    ExprPtr when;
    size_t whenBegin = 0, whenEnd = 0;  // byte range of the WHEN condition
    // COMPOUND TRIGGER: its timing points' bodies ("BEFORE STATEMENT", "AFTER EACH ROW" ...);
    // the declarations they share are the unit's decls
    bool compound = false;
    std::map<std::string, std::shared_ptr<Block>> sections;
};

// A compiled unit: the text it came from and its parse.
struct Unit {
    std::string type;   // PROCEDURE, FUNCTION, PACKAGE, PACKAGE BODY, TRIGGER, TYPE, BLOCK
    std::string owner, name;
    std::string text;
    std::vector<sandbox::Token> tokens;
    std::shared_ptr<Subprogram> sub;      // PROCEDURE / FUNCTION
    std::vector<Declaration> decls;       // PACKAGE / PACKAGE BODY
    std::unique_ptr<Block> block;         // BLOCK / TRIGGER body / package initialisation
    TriggerInfo trigger;
    bool invokerRights = false;  // AUTHID CURRENT_USER; stored units run with their owner's rights otherwise
    // SQL texts with their PL/SQL names turned into binds, by the node they belong to
    struct BuiltSql {
        std::string text;
        std::vector<std::vector<std::string>> paths;  // per bind: variable[.field...] or ":NEW", field
        std::vector<std::string> hostBinds;
        std::vector<ExprPtr> collections;  // TABLE(a MULTISET UNION b): evaluated for each run
    };
    mutable std::map<const void*, BuiltSql> sqlCache;
};

}  // namespace tvx::oracle::sandbox::plsql
