// FIRST_VALUE / LAST_VALUE / LAG / LEAD with IGNORE NULLS (inside the parentheses or after them):
// window functions that skip NULLs over the frame; LAG and LEAD read the rows before or after
// the current one as a frame of their own. RESPECT NULLS is the default and goes.
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

bool isNullsOption(const Rewrite& r, size_t i) { return (r.isWord(i, "IGNORE") || r.isWord(i, "RESPECT")) && r.isWord(i + 1, "NULLS"); }

// The function at `i` with IGNORE NULLS at `option` (inside or after its parentheses).
void rewriteCall(Rewrite& r, size_t i, size_t option, bool ignore)
{
    const std::string name = r.toks[i].key;
    r.toks.erase(r.toks.begin() + static_cast<long>(option), r.toks.begin() + static_cast<long>(option + 2));
    if (!ignore) return;
    size_t close = r.closeParen(i + 1);
    if (!r.isWord(close + 1, "OVER") || !r.isSym(close + 2, "("))
        failAt(r, i, 30484, "missing window specification for this function");
    size_t overClose = r.closeParen(close + 2);
    auto args = splitTopLevel(r, i + 2, close, ",");
    TokenBuilder t(r.toks[i].origin);
    if (name == "FIRST_VALUE" || name == "LAST_VALUE") {
        t.sql(name == "FIRST_VALUE" ? "SBX_FIRST_NN (" : "SBX_LAST_NN (").copy(r, args[0].first, args[0].second).sql(")");
        t.copy(r, close + 1, overClose + 1);
        replaceTokens(r, i, overClose + 1, t.toks);
        return;
    }
    for (size_t k = close + 3; k < overClose; ++k)
        if (r.isWord(k, "ROWS") || r.isWord(k, "RANGE")) failAt(r, k, 907, "missing right parenthesis");  // LAG and LEAD take no frame
    bool lag = name == "LAG";
    t.sql("COALESCE (").sql(lag ? "SBX_LAST_NN (" : "SBX_FIRST_NN (").copy(r, args[0].first, args[0].second).sql(",");
    if (args.size() > 1) t.copy(r, args[1].first, args[1].second);
    else t.sql("1");
    t.sql(") OVER (").copy(r, close + 3, overClose);
    t.sql(lag ? "ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING )" : "ROWS BETWEEN 1 FOLLOWING AND UNBOUNDED FOLLOWING )");
    t.sql(",");
    if (args.size() > 2) t.copy(r, args[2].first, args[2].second);
    else t.sql("NULL");
    t.sql(")");
    replaceTokens(r, i, overClose + 1, t.toks);
}

}  // namespace

void rewriteIgnoreNulls(Rewrite& r)
{
    for (size_t i = r.toks.size(); i-- > 0;) {
        bool known = r.isWord(i, "FIRST_VALUE") || r.isWord(i, "LAST_VALUE") || r.isWord(i, "LAG") || r.isWord(i, "LEAD");
        if (!known || !r.isSym(i + 1, "(")) continue;
        size_t close = r.closeParen(i + 1);
        if (close >= r.toks.size()) continue;
        size_t option = isNullsOption(r, close + 1) ? close + 1 : r.toks.size();
        for (size_t k = i + 2; k < close && option == r.toks.size(); ++k)
            if (isNullsOption(r, k)) option = k;
        if (option < r.toks.size()) rewriteCall(r, i, option, r.isWord(option, "IGNORE"));
    }
    for (size_t i = 0; i < r.toks.size(); ++i)
        if (isNullsOption(r, i))
            failAt(r, i, 3001, "unimplemented feature: " + r.toks[i].key + " NULLS here is not supported by the sandbox database");
}

}  // namespace tvx::oracle::sandbox
