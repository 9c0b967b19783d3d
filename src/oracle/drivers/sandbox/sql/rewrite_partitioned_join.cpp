// FROM a PARTITION BY (a.k) RIGHT OUTER JOIN b ON ...: the partitioned outer join of data
// densification, which SQLite has no form for. Refused by name rather than left to SQLite's parser,
// which would point at the wrong word.
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

// One past the partition list that starts at `b`: (expr, ...) or name[.name], ...
size_t partitionListEnd(const Rewrite& r, size_t b)
{
    if (r.isSym(b, "(")) return r.closeParen(b) + 1;
    size_t i = b;
    while (r.isName(i) || r.isSym(i, ".") || r.isSym(i, ",")) ++i;
    return i;
}

bool beginsJoin(const Rewrite& r, size_t i)
{
    for (const char* w : {"LEFT", "RIGHT", "FULL", "OUTER", "INNER", "JOIN", "ON", "CROSS", "NATURAL", "USING"})
        if (r.isWord(i, w)) return true;
    return false;
}

}  // namespace

void checkPartitionedOuterJoins(Rewrite& r)
{
    for (size_t i = 1; i + 1 < r.toks.size(); ++i) {
        if (!r.isWord(i, "PARTITION") || !r.isWord(i + 1, "BY") || r.isSym(i - 1, "(")) continue;
        size_t end = partitionListEnd(r, i + 2);
        if (end > i + 2 && beginsJoin(r, end))
            failAt(r, i, 3001, "unimplemented feature: partitioned outer join (PARTITION BY ... OUTER JOIN) is not supported by the sandbox database");
    }
}

}  // namespace tvx::oracle::sandbox
