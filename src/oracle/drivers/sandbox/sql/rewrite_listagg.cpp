// LISTAGG(value [, separator] [ON OVERFLOW ERROR | TRUNCATE ['indicator'] [WITH | WITHOUT COUNT]])
// [WITHIN GROUP (ORDER BY keys)]: SBX_LISTAGG(value, separator, indicator, with count, key order,
// keys...), the indicator NULL for ON OVERFLOW ERROR, the default.
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

struct Overflow {
    std::string indicator = "NULL";
    bool withCount = true;
};

// ON OVERFLOW ... from `at` to `end`.
Overflow overflowClause(const Rewrite& r, size_t at, size_t end)
{
    Overflow o;
    size_t k = at + 2;
    if (r.isWord(k, "ERROR") && k + 1 == end) return o;
    if (!r.isWord(k, "TRUNCATE")) failAt(r, k, 905, "missing keyword");
    o.indicator = "'...'";
    ++k;
    if (k < end && r.toks[k].kind == TokenKind::String) o.indicator = r.toks[k++].out;
    else if (r.isWord(k, "NULL")) o.indicator = "''", ++k;  // '' is NULL here: no indicator
    if ((r.isWord(k, "WITH") || r.isWord(k, "WITHOUT")) && r.isWord(k + 1, "COUNT")) {
        o.withCount = r.isWord(k, "WITH");
        k += 2;
    }
    if (k != end) failAt(r, k, 907, "missing right parenthesis");
    return o;
}

}  // namespace

void rewriteListagg(Rewrite& r)
{
    for (size_t i = r.toks.size(); i-- > 0;) {
        if (!r.isWord(i, "LISTAGG") || !r.isSym(i + 1, "(")) continue;
        size_t close = r.closeParen(i + 1);
        if (close >= r.toks.size()) failAt(r, i + 1, 907, "missing right parenthesis");
        size_t argsEnd = close;
        for (size_t k = i + 2; k < close; ++k)
            if (r.isWord(k, "ON") && r.isWord(k + 1, "OVERFLOW")) { argsEnd = k; break; }
        Overflow overflow = argsEnd < close ? overflowClause(r, argsEnd, close) : Overflow{};
        auto args = splitTopLevel(r, i + 2, argsEnd, ",");
        if (args.empty() || args.size() > 2) failAt(r, i, 909, "invalid number of arguments");
        TokenBuilder t(r.toks[i].origin);
        t.sql("SBX_LISTAGG ( (").copy(r, args[0].first, args[0].second).sql(") ,");
        if (args.size() > 1) t.copy(r, args[1].first, args[1].second);
        else t.sql("NULL");
        t.sql(", " + overflow.indicator + " , " + (overflow.withCount ? "1" : "0"));
        size_t end = close + 1;
        std::vector<OrderKey> keys;
        if (r.isWord(end, "WITHIN") && r.isWord(end + 1, "GROUP") && r.isSym(end + 2, "(")) {
            size_t groupClose = r.closeParen(end + 2);
            keys = orderKeys(r, end + 3, groupClose);
            end = groupClose + 1;
        }
        t.sql(", " + std::to_string(keyOrder(keys)));
        for (const OrderKey& k : keys) t.sql(", (").copy(r, k.b, k.e).sql(")");
        t.sql(")");
        replaceTokens(r, i, end, t.toks);
    }
}

}  // namespace tvx::oracle::sandbox
