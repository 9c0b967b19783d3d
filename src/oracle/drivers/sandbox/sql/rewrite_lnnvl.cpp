// LNNVL(condition): TRUE when the condition is FALSE or unknown. DUMP('literal'): a text literal
// is Oracle's CHAR (type 96), a column's text VARCHAR2 (type 1).
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {

void rewriteLnnvl(Rewrite& r)
{
    for (size_t i = r.toks.size(); i-- > 0;) {
        if (!r.isSym(i + 1, "(") || (i > 0 && r.isSym(i - 1, "."))) continue;
        if (r.isWord(i, "DUMP") && i + 2 < r.toks.size() && r.toks[i + 2].kind == TokenKind::String &&
            (r.isSym(i + 3, ")") || r.isSym(i + 3, ","))) {
            r.toks[i].out = "SBX_DUMP_CHAR";
            continue;
        }
        if (!r.isWord(i, "LNNVL")) continue;
        size_t close = r.closeParen(i + 1);
        if (close >= r.toks.size()) failAt(r, i + 1, 907, "missing right parenthesis");
        TokenBuilder t(r.toks[i].origin);
        t.sql("( NOT COALESCE ( (").copy(r, i + 2, close).sql(") , 0 ) )");
        replaceTokens(r, i, close + 1, t.toks);
    }
}

}  // namespace tvx::oracle::sandbox
