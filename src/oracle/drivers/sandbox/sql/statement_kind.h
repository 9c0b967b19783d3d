// What a statement is: the way the sandbox runs it and the Oracle SQL function code it reports.
#pragma once

#include <string>
#include <vector>

#include "oracle/drivers/sandbox/sql/sql_lexer.h"

namespace tvx::oracle::sandbox {

enum class Action {
    Query,          // SELECT / WITH
    Dml,            // INSERT, UPDATE, DELETE
    Ddl,            // CREATE/ALTER/DROP TABLE, INDEX, VIEW: run by SQLite, committing around it
    Commit,
    Rollback,
    RollbackTo,
    Savepoint,
    AlterSession,
    CreateUser,
    AlterUser,
    DropUser,
    CreateSequence,
    AlterSequence,
    DropSequence,
    Comment,
    Grant,
    Revoke,
    Truncate,
    AlterTable,     // ALTER TABLE on constraints, or ADD of a list
    Explain,
    PlsqlBlock,     // BEGIN / DECLARE
    Call,           // CALL p(...)
    CreateUnit,     // CREATE [OR REPLACE] PROCEDURE/FUNCTION/PACKAGE [BODY]/TRIGGER/TYPE [BODY]
    DropUnit,
    CreateSynonym,  // CREATE [OR REPLACE] [PUBLIC] SYNONYM
    DropSynonym,
    CreateContext,  // CREATE [OR REPLACE] CONTEXT ns USING [schema.]package
    DropContext,
    Noop,           // accepted and ignored: SET TRANSACTION, LOCK TABLE, ANALYZE, SET ROLE ...
    Unsupported,    // recognised Oracle statement the sandbox cannot run
    Invalid,        // not a SQL statement at all
};

struct StatementKind {
    Action action = Action::Invalid;
    int functionCode = 0;
    bool orReplace = false;
    std::string objectType;  // for units: "PROCEDURE", "PACKAGE BODY" ...; for DDL: "TABLE", "VIEW" ...
    size_t nameToken = 0;    // index of the object name token (CREATE/DROP/ALTER forms)
};

StatementKind classifyStatement(const std::vector<Token>& tokens);

}  // namespace tvx::oracle::sandbox
