#include "oracle/drivers/sandbox/sql/statement_kind.h"

#include <map>

namespace tvx::oracle::sandbox {
namespace {

struct ObjectCodes {
    int create, alter, drop;
    Action createAction, dropAction;
};

const std::map<std::string, ObjectCodes>& objectCodes()
{
    static const std::map<std::string, ObjectCodes> codes = {
        {"TABLE", {1, 26, 8, Action::Ddl, Action::Ddl}},
        {"VIEW", {10, 88, 7, Action::Ddl, Action::Ddl}},
        {"INDEX", {20, 41, 21, Action::Ddl, Action::Ddl}},
        {"SEQUENCE", {13, 14, 16, Action::CreateSequence, Action::DropSequence}},
        {"USER", {19, 53, 11, Action::CreateUser, Action::DropUser}},
        {"PROCEDURE", {24, 25, 68, Action::CreateUnit, Action::DropUnit}},
        {"FUNCTION", {91, 92, 93, Action::CreateUnit, Action::DropUnit}},
        {"PACKAGE", {94, 95, 96, Action::CreateUnit, Action::DropUnit}},
        {"PACKAGE BODY", {97, 98, 99, Action::CreateUnit, Action::DropUnit}},
        {"TRIGGER", {59, 60, 61, Action::CreateUnit, Action::DropUnit}},
        {"TYPE", {77, 80, 78, Action::CreateUnit, Action::DropUnit}},
        {"TYPE BODY", {81, 82, 83, Action::CreateUnit, Action::DropUnit}},
        {"SYNONYM", {30, 0, 31, Action::CreateSynonym, Action::DropSynonym}},
        {"CONTEXT", {177, 0, 178, Action::CreateContext, Action::DropContext}},
        {"ROLE", {12, 79, 6, Action::Noop, Action::Noop}},
        {"TABLESPACE", {49, 50, 51, Action::Unsupported, Action::Unsupported}},
        {"DIRECTORY", {157, 0, 158, Action::Unsupported, Action::Unsupported}},
        {"LIBRARY", {159, 0, 84, Action::Unsupported, Action::Unsupported}},
        {"CLUSTER", {18, 0, 22, Action::Unsupported, Action::Unsupported}},
        {"PROFILE", {65, 67, 66, Action::Unsupported, Action::Unsupported}},
        {"DATABASE", {44, 45, 0, Action::Unsupported, Action::Unsupported}},
    };
    return codes;
}

// ADD col type ... with a constraint of its own or a DEFAULT: SQLite adds no key column, the
// catalog keeps the constraint, and the rows there take the default as Oracle stores it.
bool hasInlineConstraint(const std::vector<Token>& t, size_t from)
{
    int depth = 0;
    for (size_t k = from; k < t.size(); ++k) {
        depth += t[k].sym("(") ? 1 : t[k].sym(")") ? -1 : 0;
        if (depth == 0 && (t[k].is("CONSTRAINT") || t[k].is("NOT") || t[k].is("CHECK") || t[k].is("UNIQUE") ||
                           t[k].is("PRIMARY") || t[k].is("REFERENCES") || (t[k].is("DEFAULT") && !t[k - 1].is("BY"))))
            return true;
    }
    return false;
}

// ALTER TABLE [owner.]name ADD (...) | ADD CONSTRAINT ... | DROP CONSTRAINT ... | ENABLE ...
bool changesConstraints(const std::vector<Token>& t, size_t name)
{
    size_t i = name + 1;
    if (i + 1 < t.size() && t[i].sym(".")) i += 2;
    if (i + 1 >= t.size()) return false;
    const Token& a = t[i];
    const Token& b = t[i + 1];
    bool key = b.is("CONSTRAINT") || b.is("PRIMARY") || b.is("UNIQUE");
    if (a.is("ADD")) return b.sym("(") || key || b.is("FOREIGN") || b.is("CHECK") || hasInlineConstraint(t, i + 2);
    if (a.is("MODIFY") && (b.sym("(") || b.kind == TokenKind::Word) && i + 2 < t.size() &&
        (t[i + 2].is("GENERATED") || (i + 3 < t.size() && t[i + 3].is("GENERATED"))))
        return true;
    if (a.is("MODIFY")) return true;
    if (a.is("DROP")) return key;
    if (a.is("RENAME")) return b.is("CONSTRAINT");
    return a.is("ENABLE") || a.is("DISABLE");
}

StatementKind mk(Action a, int code)
{
    StatementKind k;
    k.action = a;
    k.functionCode = code;
    return k;
}

}  // namespace

StatementKind classifyStatement(const std::vector<Token>& t)
{
    StatementKind k;
    auto word = [&](size_t i) -> const std::string& {
        static const std::string empty;
        return i < t.size() && t[i].kind == TokenKind::Word ? t[i].text : empty;
    };
    size_t i = 0;
    while (i < t.size() && t[i].sym("(")) ++i;
    const std::string& w = word(i);
    if (w == "SELECT" || w == "WITH") return mk(Action::Query, 4);
    if (w == "INSERT") return mk(Action::Dml, 3);
    if (w == "UPDATE") return mk(Action::Dml, 5);
    if (w == "DELETE") return mk(Action::Dml, 9);
    if (w == "MERGE") return mk(Action::Dml, 189);
    if (w == "COMMIT") return mk(Action::Commit, 54);
    if (w == "ROLLBACK") {
        size_t j = 1;
        if (word(j) == "WORK") ++j;
        if (word(j) == "TO") return mk(Action::RollbackTo, 55);
        return mk(Action::Rollback, 55);
    }
    if (w == "SAVEPOINT") return mk(Action::Savepoint, 56);
    if (w == "BEGIN" || w == "DECLARE") return mk(Action::PlsqlBlock, 34);
    if (w == "CALL") return mk(Action::Call, 170);
    if (w == "COMMENT") return mk(Action::Comment, 38);
    if (w == "GRANT") return mk(Action::Grant, 28);
    if (w == "REVOKE") return mk(Action::Revoke, 29);
    if (w == "TRUNCATE") return mk(Action::Truncate, 85);
    if (w == "EXPLAIN") return mk(Action::Explain, 27);
    if (w == "LOCK") return mk(Action::Noop, 35);
    if (w == "ANALYZE") return mk(Action::Noop, word(1) == "INDEX" ? 63 : word(1) == "CLUSTER" ? 64 : 62);
    if (w == "RENAME") return mk(Action::Unsupported, 37);
    if (w == "AUDIT") return mk(Action::Unsupported, 39);
    if (w == "NOAUDIT") return mk(Action::Unsupported, 40);
    if (w == "SET") {
        if (word(1) == "TRANSACTION") return mk(Action::Noop, 33);
        if (word(1) == "ROLE") return mk(Action::Noop, 2);
        if (word(1) == "CONSTRAINT" || word(1) == "CONSTRAINTS") return mk(Action::Noop, 90);
        return mk(Action::Invalid, 0);
    }
    if (w == "CREATE" || w == "DROP" || w == "ALTER") {
        size_t j = 1;
        bool orReplace = false;
        if (w == "CREATE" && word(1) == "OR" && word(2) == "REPLACE") { orReplace = true; j = 3; }
        while (word(j) == "FORCE" || word(j) == "NOFORCE" || word(j) == "EDITIONABLE" || word(j) == "NONEDITIONABLE" ||
               word(j) == "GLOBAL" || word(j) == "TEMPORARY" || word(j) == "UNIQUE" || word(j) == "BITMAP" ||
               word(j) == "PUBLIC" || word(j) == "PRIVATE")
            ++j;
        std::string type = word(j);
        if (w == "ALTER" && type == "SESSION") return mk(Action::AlterSession, 52);
        if (w == "ALTER" && type == "SYSTEM") return mk(Action::Unsupported, 32);
        if ((type == "PACKAGE" || type == "TYPE") && word(j + 1) == "BODY") {
            type += " BODY";
            ++j;
        }
        auto it = objectCodes().find(type);
        if (it == objectCodes().end()) return mk(Action::Invalid, 0);
        const ObjectCodes& c = it->second;
        k.orReplace = orReplace;
        k.objectType = type;
        k.nameToken = j + 1;
        if (w == "CREATE") {
            k.action = c.createAction;
            k.functionCode = c.create;
        } else if (w == "DROP") {
            k.action = c.dropAction;
            k.functionCode = c.drop;
        } else {
            k.functionCode = c.alter;
            if (type == "USER") k.action = Action::AlterUser;
            else if (type == "SEQUENCE") k.action = Action::AlterSequence;
            else if (type == "TABLE" && changesConstraints(t, j + 1)) k.action = Action::AlterTable;
            else if (type == "TABLE" || type == "INDEX" || type == "VIEW") k.action = Action::Ddl;
            else if (c.createAction == Action::CreateUnit) k.action = Action::Noop;  // ALTER ... COMPILE
            else k.action = Action::Unsupported;
        }
        return k;
    }
    return mk(Action::Invalid, 0);
}

}  // namespace tvx::oracle::sandbox
