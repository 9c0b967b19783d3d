// NTH_VALUE(x, n) [FROM FIRST | FROM LAST] [RESPECT | IGNORE NULLS] OVER (...): SQLite's
// NTH_VALUE counts from the first row, NULLs included; the other forms are window functions of
// the sandbox's own.
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {

void rewriteNthValue(Rewrite& r)
{
    for (size_t i = 0; i + 1 < r.toks.size(); ++i) {
        if (!r.isWord(i, "NTH_VALUE") || !r.isSym(i + 1, "(") || (i > 0 && r.isSym(i - 1, "."))) continue;
        size_t close = r.closeParen(i + 1);
        if (close >= r.toks.size()) failAt(r, i + 1, 907, "missing right parenthesis");
        size_t k = close + 1;
        bool fromLast = false, ignore = false;
        if (r.isWord(k, "FROM") && (r.isWord(k + 1, "FIRST") || r.isWord(k + 1, "LAST"))) {
            fromLast = r.isWord(k + 1, "LAST");
            k += 2;
        }
        if ((r.isWord(k, "IGNORE") || r.isWord(k, "RESPECT")) && r.isWord(k + 1, "NULLS")) {
            ignore = r.isWord(k, "IGNORE");
            k += 2;
        }
        if (!r.isWord(k, "OVER")) failAt(r, k < r.toks.size() ? k : i, 30484, "missing window specification for this function");
        const char* name = ignore ? (fromLast ? "SBX_LAST_NN" : "SBX_FIRST_NN") : (fromLast ? "SBX_NTH_LAST" : "NTH_VALUE");
        TokenBuilder t(r.toks[i].origin);
        t.sql(name).copy(r, i + 1, close + 1);
        replaceTokens(r, i, k, t.toks);
    }
}

}  // namespace tvx::oracle::sandbox
