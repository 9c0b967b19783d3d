// COLLECT([DISTINCT | UNIQUE] value [ORDER BY keys]), alone or as CAST(COLLECT(...) AS type):
// SBX_COLLECT(distinct, key order, value, keys...), an aggregate that builds the nested table
// (SQLite before 3.44 takes no ORDER BY inside an aggregate), inside SBX_CAST_COLLECT('type', ...).
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

// The type CAST names in [b, e): OWNER.NAME or NAME, as Oracle keeps it; empty for anything else.
std::string castType(const Rewrite& r, size_t b, size_t e)
{
    std::string name;
    for (size_t k = b; k < e; ++k) {
        bool dot = (k - b) % 2 == 1;
        if (dot ? !r.isSym(k, ".") : !r.isName(k)) return {};
        name += dot ? "." : r.nameAt(k);
    }
    return (e - b) % 2 == 1 ? name : std::string();
}

// COLLECT( at `at`, its ( at at + 1: the call's replacement, its arguments up to `close`.
std::vector<WTok> collectCall(const Rewrite& r, size_t at, size_t close, const std::string& type)
{
    size_t b = at + 2;
    bool distinct = r.isWord(b, "DISTINCT") || r.isWord(b, "UNIQUE");
    if (distinct) ++b;
    size_t order = findTopLevel(r, b, close, {"ORDER"});
    if (b == order) failAt(r, b, 936, "missing expression");
    std::vector<OrderKey> keys;
    if (order < close) keys = orderKeys(r, order, close);
    TokenBuilder t(r.toks[at].origin);
    if (!type.empty()) t.sql("SBX_CAST_COLLECT (" + quoteLiteral(type) + ",");
    t.sql(std::string("SBX_COLLECT (") + (distinct ? "1" : "0"));
    t.sql(", " + std::to_string(keyOrder(keys)) + ", (").copy(r, b, order).sql(")");
    for (const OrderKey& k : keys) t.sql(", (").copy(r, k.b, k.e).sql(")");
    t.sql(type.empty() ? ")" : "))");
    return t.toks;
}

}  // namespace

void rewriteCollect(Rewrite& r)
{
    for (size_t i = r.toks.size(); i-- > 0;) {
        if (!r.isWord(i, "COLLECT") || !r.isSym(i + 1, "(") || (i > 0 && (r.isWord(i - 1, "BULK") || r.isSym(i - 1, "."))))
            continue;
        size_t close = r.closeParen(i + 1);
        if (close >= r.toks.size()) failAt(r, i + 1, 907, "missing right parenthesis");
        size_t b = i, e = close + 1;
        std::string type;
        if (i >= 2 && r.isWord(i - 2, "CAST") && r.isSym(i - 1, "(") && r.isWord(close + 1, "AS")) {
            size_t castClose = r.closeParen(i - 1);
            type = castClose < r.toks.size() ? castType(r, close + 2, castClose) : std::string();
            if (!type.empty()) b = i - 2, e = castClose + 1;
        }
        replaceTokens(r, b, e, collectCall(r, i, close, type));
        i = b;
    }
}

}  // namespace tvx::oracle::sandbox
