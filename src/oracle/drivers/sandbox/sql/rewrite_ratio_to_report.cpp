// RATIO_TO_REPORT(x) OVER ([PARTITION BY ...]): x over the sum of x in its partition, NULL where
// that sum is zero. SQLite has no such window function.
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {

void rewriteRatioToReport(Rewrite& r)
{
    for (size_t i = 0; i + 1 < r.toks.size(); ++i) {
        if (!r.isWord(i, "RATIO_TO_REPORT") || !r.isSym(i + 1, "(")) continue;
        size_t close = r.closeParen(i + 1);
        if (!r.isWord(close + 1, "OVER") || !r.isSym(close + 2, "("))
            failAt(r, close + 1, 30484, "missing window specification for this function");
        size_t windowEnd = r.closeParen(close + 2);
        if (windowEnd >= r.toks.size()) failAt(r, r.toks.size(), 907, "missing right parenthesis");
        TokenBuilder out(r.toks[i].origin);
        out.sql("( (").copy(r, i + 2, close).sql(") / NULLIF ( SUM (").copy(r, i + 2, close).sql(") OVER");
        out.copy(r, close + 2, windowEnd + 1).sql(", 0 ) )");
        replaceTokens(r, i, windowEnd + 1, out.toks);
    }
}

}  // namespace tvx::oracle::sandbox
