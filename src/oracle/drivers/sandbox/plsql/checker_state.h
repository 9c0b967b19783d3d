// The state of one semantic pass (checker.cpp walks the unit, checker_schema.cpp answers what
// the schema and SQL know).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>

#include "oracle/drivers/sandbox/plsql/checker.h"
#include "oracle/drivers/sandbox/plsql/runtime.h"

namespace tvx::oracle::sandbox::plsql {

struct CheckSym {
    enum class Kind { Var, Constant, InParam, Cursor, Type, Exception, Sub } kind = Kind::Var;
    TypePtr type;
    bool record = false;  // a record whose fields the pass does not follow (cursor FOR, %ROWTYPE)
    bool forUpdate = false;  // a cursor declared SELECT ... FOR UPDATE: WHERE CURRENT OF may name it
};

struct CheckScope {
    std::string label;
    std::map<std::string, CheckSym> names;
};

// A stored unit as the pass sees it.
struct StoredUnit {
    std::string type, status;            // PACKAGE, PROCEDURE ...; VALID / INVALID
    std::shared_ptr<const Unit> parsed;  // PACKAGE spec, TYPE: their declarations
};

class Checker {
public:
    Checker(Engine& e, std::string owner, const Unit& u) : e_(e), owner_(std::move(owner)), u_(u) {}
    std::vector<CompileError> run();

private:
    // ---- the walk (checker.cpp)
    void declareAll(const std::vector<Declaration>& decls);
    void checkDeclarations(const std::vector<Declaration>& decls);
    void finalSupertype(const Declaration& d);
    void subprogram(const Subprogram& s, bool topLevel);
    void block(const Block& b);
    void statements(const StmtList& list);
    void statement(const Stmt& s);
    void statementParts(const Stmt& s);
    void expr(const Expr& e);
    void name(const Expr& e, bool target);
    void exceptionName(const std::string& n, size_t at);
    bool typeOk(const TypePtr& t);
    const CheckSym* lookup(const std::string& n) const;
    // The package whose declarations the unit's own name qualifies: itself, or a body's spec.
    const Unit* ownPackage() const { return u_.type == "PACKAGE" ? &u_ : ownSpec_.get(); }
    bool isLabel(const std::string& n) const;
    void error(size_t at, const std::string& text) { errors_.push_back({at, text}); }
    void undeclared(size_t at, const std::string& n) { error(at, "PLS-00201: identifier '" + n + "' must be declared"); }
    void member(const std::string& n, size_t at, const Unit& spec);  // n must be declared in spec

    // ---- the schema and SQL (checker_schema.cpp)
    const StoredUnit* stored(const std::string& owner, const std::string& n);
    bool isUser(const std::string& n);
    // Whether SQL knows `text` as an expression (SELECT text FROM dual prepares).
    bool sqlKnows(const std::string& text);
    bool sqlType(const std::string& anchor, const std::string& attribute);  // table.column%TYPE, table%ROWTYPE
    void embeddedSql(const SqlText& q, size_t statementAt);

    Engine& e_;
    std::string owner_;
    const Unit& u_;
    std::vector<CheckScope> scopes_;
    std::vector<CompileError> errors_;
    std::map<std::string, std::optional<StoredUnit>> stored_;
    std::map<std::string, bool> sqlKnown_;
    std::shared_ptr<const Unit> ownSpec_;  // a package body's specification
    bool terminated_ = false;
    // GOTO: the labels of the statement sequences around the statement being checked (a
    // subprogram starts afresh), every label of the unit, and the GOTOs that found none
    std::vector<const StmtList*> sequences_;
    std::set<std::string> allLabels_;
    std::vector<std::pair<std::string, size_t>> strayGotos_;
    const Subprogram* sub_ = nullptr;  // the innermost subprogram
};

}  // namespace tvx::oracle::sandbox::plsql
