// TIMESTAMP(n) WITH [LOCAL] TIME ZONE: SQLite's type names end at their parentheses, so the
// precision goes last (TIMESTAMP WITH TIME ZONE(n)), where the column's type checks read it. A
// new WITH TIME ZONE column compares its values by their instants (kTimeZoneCollation).
#include "oracle/drivers/sandbox/functions/time_zones.h"
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {

namespace {

void collateZonedColumns(Rewrite& r)
{
    if (!r.isWord(0, "CREATE") && !r.isWord(0, "ALTER")) return;
    for (size_t i = 0; i + 3 < r.toks.size(); ++i) {
        if (!r.isWord(i, "TIMESTAMP") || !r.isWord(i + 1, "WITH") || !r.isWord(i + 2, "TIME") || !r.isWord(i + 3, "ZONE")) continue;
        size_t end = r.isSym(i + 4, "(") ? r.closeParen(i + 4) + 1 : i + 4;
        if (end > r.toks.size() || r.isWord(end, "COLLATE")) continue;
        size_t o = r.toks[end - 1].originEnd;
        r.toks.insert(r.toks.begin() + static_cast<long>(end), {WTok{TokenKind::Word, "COLLATE", "COLLATE", o, o},
                                                               WTok{TokenKind::Word, kTimeZoneCollation, kTimeZoneCollation, o, o}});
    }
}

}  // namespace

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
    collateZonedColumns(r);
}

}  // namespace tvx::oracle::sandbox
