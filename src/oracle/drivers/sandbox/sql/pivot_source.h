// The row source of PIVOT and UNPIVOT: the table or parenthesised query just before the word,
// with its alias, and the names of its columns.
#pragma once

#include <string>
#include <vector>

#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {

struct PivotSource {
    size_t begin = 0;  // the source's first token; it ends at the PIVOT / UNPIVOT word
    std::vector<std::string> columns;
};

// The source of the PIVOT or UNPIVOT at `at`: (subquery) [alias] or [owner.]table [alias].
// Fails with ORA-03001 for a source whose columns cannot be named, ORA-00942 for no such table.
PivotSource pivotSource(const Rewrite& r, size_t at, const TableColumnLookup& columnsOf, const std::string& currentUser);

}  // namespace tvx::oracle::sandbox
