// TIMESTAMP(n) WITH [LOCAL] TIME ZONE: SQLite's type names end at their parentheses, so the
// precision goes last (TIMESTAMP WITH TIME ZONE(n)), where the column's type checks read it.
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {

void rewriteTimeZoneTypes(Rewrite& r)
{
    for (size_t i = 0; i + 6 < r.toks.size(); ++i) {
        if (!r.isWord(i, "TIMESTAMP") || !r.isSym(i + 1, "(") || !r.isSym(i + 3, ")") || !r.isWord(i + 4, "WITH")) continue;
        size_t zone = r.isWord(i + 5, "LOCAL") ? i + 7 : i + 6;
        if (!r.isWord(zone - 1, "TIME") || !r.isWord(zone, "ZONE")) continue;
        std::vector<WTok> precision(r.toks.begin() + static_cast<long>(i + 1), r.toks.begin() + static_cast<long>(i + 4));
        r.toks.insert(r.toks.begin() + static_cast<long>(zone + 1), precision.begin(), precision.end());
        r.toks.erase(r.toks.begin() + static_cast<long>(i + 1), r.toks.begin() + static_cast<long>(i + 4));
    }
}

}  // namespace tvx::oracle::sandbox
