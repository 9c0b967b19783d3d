// SQLite's errors in Oracle's words: the ORA code, the message and the position of the fault in
// the statement as the user wrote it (in characters).
#pragma once

#include <string>
#include <vector>

#include "oracle/drivers/sandbox/sql/sql_lexer.h"
#include "oracle/drivers/sandbox/sql/sql_translator.h"
#include "oracle/oracle_error.h"

struct sqlite3;

namespace tvx::oracle::sandbox {

struct ErrorContext {
    const std::string* text = nullptr;          // the statement as written
    const std::vector<Token>* tokens = nullptr; // its tokens
    const Translation* translation = nullptr;   // null when the text ran untranslated
    size_t textBase = 0;                        // byte offset of the translated part in the text
    int functionCode = 0;
    std::string owner;                          // the current user, for constraint names
};

OracleError sqliteError(sqlite3* db, int rc, const ErrorContext& ctx);

// An error a SQL function raised as "ORA-NNNNN: text".
bool parseOraMessage(const std::string& message, int& code);

// Offset in characters of the first token naming `name` (last part of a dotted name), or -1.
int findNameOffset(const ErrorContext& ctx, const std::string& name);
int charOffsetOf(const ErrorContext& ctx, size_t byteOffset);

OracleError cancelledError();

}  // namespace tvx::oracle::sandbox
