// Oracle's rules for the names of users and objects, and the file name a schema gets.
#pragma once

#include <string>

#include "oracle/drivers/sandbox/sql/sql_lexer.h"

namespace tvx::oracle::sandbox {

// Whether Oracle reserves the (upper-case) word: it names nothing unless quoted.
bool isReservedWord(const std::string& w);

// Why a name token cannot name a new user or object: 0 when it can; 972 longer than 30 bytes,
// 1741 an empty quoted name, otherwise `invalidCode` (a reserved word, a digit or symbol first,
// a double quote or control character inside a quoted name).
int identifierError(const Token& name, int invalidCode);

// The same rules for a name as stored (upper case unless it was quoted), e.g. a user name at logon.
bool validStoredName(const std::string& name);

// The part of a schema file's name that stands for a user: letters A-Z, digits and '_' as they
// are, every other byte as "%XX", so that no user name can leave the sandbox folder or become
// another sandbox's file, and names that differ only in letter case get different files.
std::string schemaFileToken(const std::string& user);

}  // namespace tvx::oracle::sandbox
