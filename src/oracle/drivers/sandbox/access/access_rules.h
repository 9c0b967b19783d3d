// Rules checked on a session's statement before SQLite sees it: what it may not name, and
// literals out of Oracle's range.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "oracle/drivers/sandbox/sql/sql_lexer.h"

namespace tvx::oracle::sandbox {

// The index of a WITH query name that would hide one of `views` (a dictionary view: a query
// under its name could read the catalog in the view's place), or -1.
long shadowingQueryName(const std::vector<Token>& tokens, const std::set<std::string>& views);

// The index of a name that only the catalog (sbx_*) or SQLite's own objects (sqlite_master,
// pragma_table_info, dbstat ...) have: no statement of a user may name them. -1 when there is none.
long sqliteLevelName(const std::vector<Token>& tokens);

// The index of a number literal beyond Oracle's NUMBER range (1E126 and more: ORA-01426), or -1.
long numberOutOfRange(const std::vector<Token>& tokens);

}  // namespace tvx::oracle::sandbox
