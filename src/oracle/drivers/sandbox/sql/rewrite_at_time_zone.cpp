// value AT TIME ZONE zone and value AT LOCAL: SBX_AT_TIME_ZONE(value, zone), the same instant as
// a time of that zone (AT LOCAL: the session's, DBTIMEZONE and SESSIONTIMEZONE as they are).
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {

void rewriteAtTimeZone(Rewrite& r)
{
    for (size_t i = 1; i < r.toks.size(); ++i) {
        if (!r.isWord(i, "AT")) continue;
        bool local = r.isWord(i + 1, "LOCAL");
        if (!local && !(r.isWord(i + 1, "TIME") && r.isWord(i + 2, "ZONE"))) continue;
        size_t b = operandStart(r, i - 1);
        size_t zone = i + 3, end = local ? i + 2 : operandEnd(r, zone);
        if (!local && end <= zone) failAt(r, zone, 936, "missing expression");
        TokenBuilder t(r.toks[b].origin);
        t.sql("SBX_AT_TIME_ZONE (").copy(r, b, i).sql(",");
        if (local) t.sql("SESSIONTIMEZONE ( )");
        else t.copy(r, zone, end);
        t.sql(")");
        replaceTokens(r, b, end, t.toks);
        i = b;
    }
}

}  // namespace tvx::oracle::sandbox
