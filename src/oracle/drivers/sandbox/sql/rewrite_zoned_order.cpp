// Times with their zones travel as text whose bytes do not order as their instants. A column of
// WITH TIME ZONE carries the zone collation; the expressions that make such times (zoned literals,
// FROM_TZ, TO_TIMESTAMP_TZ, AT TIME ZONE, SYSTIMESTAMP, CURRENT_TIMESTAMP) get it here, so that
// comparing, sorting and grouping two of them goes by the instant.
#include <set>
#include <string>

#include "oracle/drivers/sandbox/functions/time_zones.h"
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

bool zonedLiteral(const Rewrite& r, size_t i)
{
    const WTok& t = r.toks[i];
    return t.kind == TokenKind::String && t.out.size() > 2 && parseZoned(t.out.substr(1, t.out.size() - 2)).has_value();
}

// One past the zoned expression starting at i, or 0.
size_t zonedEnd(const Rewrite& r, size_t i)
{
    static const std::set<std::string> calls = {"FROM_TZ", "TO_TIMESTAMP_TZ", "SBX_AT_TIME_ZONE"};
    static const std::set<std::string> clocks = {"SYSTIMESTAMP", "CURRENT_TIMESTAMP"};
    if (zonedLiteral(r, i)) return i + 1;
    const WTok& t = r.toks[i];
    if (t.kind != TokenKind::Word || (i > 0 && r.isSym(i - 1, "."))) return 0;
    if (calls.count(t.key) && r.isSym(i + 1, "(")) return r.closeParen(i + 1) + 1;
    if (clocks.count(t.key) && !r.isSym(i + 1, "(")) return i + 1;
    return 0;
}

}  // namespace

void collateZonedValues(Rewrite& r)
{
    // a column's DEFAULT and a type's text stay as written
    if (r.toks.empty() || r.isWord(0, "CREATE") || r.isWord(0, "ALTER")) return;
    for (size_t i = 0; i < r.toks.size(); ++i) {
        size_t end = zonedEnd(r, i);
        if (!end || end > r.toks.size()) continue;
        TokenBuilder t(r.toks[i].origin);
        t.sql("(").copy(r, i, end).sql(std::string("COLLATE ") + kTimeZoneCollation + ")");
        replaceTokens(r, i, end, t.toks);
        i += 1;  // inside the new parenthesis: the calls' arguments may hold more
    }
}

}  // namespace tvx::oracle::sandbox
