// INSERT, UPDATE and DELETE ... LOG ERRORS [INTO table] [(tag)] [REJECT LIMIT n | UNLIMITED]:
// the statement changes row by row; a row that fails goes into the error log table (made by
// DBMS_ERRLOG.CREATE_ERROR_LOG) and the others are kept, until more rows fail than the limit
// allows: then the statement fails as a whole, the log keeping the rows that failed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "oracle/driver.h"

namespace tvx::oracle::sandbox {

class SandboxConnection;
struct Cursor;

struct ErrorLogging {
    std::string verb;       // INSERT, UPDATE or DELETE
    std::string dml;        // the statement without its LOG ERRORS clause
    std::string target;     // the changed table as written ([owner.]name), and its alias
    std::string owner, table, alias;
    std::string logTable;   // [owner.]name of the log table
    std::string tag;        // the tag's expression; empty when none
    long long limit = 0;    // rows that may fail; -1: UNLIMITED
    std::string columnList; // INSERT: "(a, b)" as written; empty for all columns
    std::string values;     // INSERT ... VALUES: the list inside the parentheses
    std::string query;      // INSERT ... query
    std::string setList;    // UPDATE: what follows SET up to WHERE
    std::string where;      // UPDATE, DELETE: the condition; empty for all rows
};

// Finds a top-level LOG ERRORS clause; none when the statement has no such clause.
std::optional<ErrorLogging> splitErrorLogging(const std::string& sql, const std::string& currentUser);

StatementResult executeWithErrorLogging(SandboxConnection& c, const ErrorLogging& e, std::vector<BindVariable>& binds,
                                        Cursor& cursor);

// The log table DBMS_ERRLOG.CREATE_ERROR_LOG makes for `table`: its CREATE TABLE statement.
std::string errorLogTableDdl(SandboxConnection& c, const std::string& owner, const std::string& table, const std::string& logOwner,
                             const std::string& logTable, bool skipUnsupported);

}  // namespace tvx::oracle::sandbox
