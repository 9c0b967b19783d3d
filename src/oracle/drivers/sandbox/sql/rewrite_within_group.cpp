// Ordered-set aggregates: PERCENTILE_CONT / PERCENTILE_DISC (p) WITHIN GROUP (ORDER BY key), the
// hypothetical RANK / DENSE_RANK / CUME_DIST / PERCENT_RANK (x) WITHIN GROUP (ORDER BY key), and
// AGG(expr) KEEP (DENSE_RANK FIRST | LAST ORDER BY key): calls of SBX_WG_name and SBX_KEEP_name,
// which also run as window functions when OVER (...) follows.
#include <set>

#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {

namespace {

// The keys as arguments, then their order (keyOrder).
void addKeys(TokenBuilder& t, const Rewrite& r, const std::vector<OrderKey>& keys)
{
    for (const OrderKey& k : keys) t.sql(", (").copy(r, k.b, k.e).sql(")");
    t.sql(", " + std::to_string(keyOrder(keys)));
}

const std::set<std::string> kWithinGroup = {"PERCENTILE_CONT", "PERCENTILE_DISC", "RANK", "DENSE_RANK", "CUME_DIST", "PERCENT_RANK"};
const std::set<std::string> kKeep = {"MIN", "MAX", "SUM", "AVG", "COUNT"};

// FN ( x, ... ) WITHIN GROUP ( ORDER BY key, ... ) at `i`.
void withinGroup(Rewrite& r, size_t i)
{
    size_t close = r.closeParen(i + 1);
    size_t open = close + 3, groupClose = r.closeParen(open);
    if (groupClose >= r.toks.size()) failAt(r, open, 907, "missing right parenthesis");
    std::string name = r.toks[i].key;
    auto args = splitTopLevel(r, i + 2, close, ",");
    std::vector<OrderKey> keys = orderKeys(r, open + 1, groupClose);
    bool percentile = name.rfind("PERCENTILE", 0) == 0;
    if (args.size() != keys.size() || (percentile && keys.size() != 1)) failAt(r, i, 909, "invalid number of arguments");
    TokenBuilder t(r.toks[i].origin);
    t.sql("SBX_WG_" + name + " (");
    for (size_t a = 0; a < args.size(); ++a) t.sql(a ? ", (" : "(").copy(r, args[a].first, args[a].second).sql(")");
    addKeys(t, r, keys);
    t.sql(")");
    replaceTokens(r, i, groupClose + 1, t.toks);
}

// AGG ( expr ) KEEP ( DENSE_RANK FIRST | LAST ORDER BY key, ... ) at `i`.
void keep(Rewrite& r, size_t i)
{
    size_t close = r.closeParen(i + 1);
    size_t open = close + 2, keepClose = r.closeParen(open);
    if (keepClose >= r.toks.size()) failAt(r, open, 907, "missing right parenthesis");
    if (!r.isWord(open + 1, "DENSE_RANK") || !(r.isWord(open + 2, "FIRST") || r.isWord(open + 2, "LAST")))
        failAt(r, open + 1, 3001, "unimplemented feature: KEEP without DENSE_RANK FIRST | LAST is not supported by the sandbox database");
    bool last = r.isWord(open + 2, "LAST");
    std::vector<OrderKey> keys = orderKeys(r, open + 3, keepClose);
    size_t arg = i + 2;
    if (r.isWord(arg, "DISTINCT") || r.isWord(arg, "ALL"))
        failAt(r, arg, 3001, "unimplemented feature: DISTINCT in an aggregate with KEEP is not supported by the sandbox database");
    TokenBuilder t(r.toks[i].origin);
    t.sql("SBX_KEEP_" + r.toks[i].key + " ( (");
    if (r.isSym(arg, "*") && arg + 1 == close) t.sql("1");
    else t.copy(r, arg, close);
    t.sql(")");
    addKeys(t, r, keys);
    t.sql(std::string(", ") + (last ? "1" : "0") + " )");
    replaceTokens(r, i, keepClose + 1, t.toks);
}

}  // namespace

void rewriteWithinGroup(Rewrite& r)
{
    for (size_t i = r.toks.size(); i-- > 0;) {
        if (r.toks[i].kind != TokenKind::Word || !r.isSym(i + 1, "(") || (i > 0 && r.isSym(i - 1, "."))) continue;
        size_t close = r.closeParen(i + 1);
        if (close >= r.toks.size()) continue;
        const std::string& name = r.toks[i].key;
        if (kWithinGroup.count(name) && r.isWord(close + 1, "WITHIN") && r.isWord(close + 2, "GROUP") && r.isSym(close + 3, "("))
            withinGroup(r, i);
        else if (kKeep.count(name) && r.isWord(close + 1, "KEEP") && r.isSym(close + 2, "(")) keep(r, i);
    }
}

}  // namespace tvx::oracle::sandbox
