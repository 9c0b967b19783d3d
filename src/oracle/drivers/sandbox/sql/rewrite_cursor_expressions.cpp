// CURSOR(subquery) passed to a function (TABLE(f(CURSOR(SELECT ...)))): the query's Oracle text
// goes to SBX_CURSOR, whose value the engine opens as a ref cursor when the function is called.
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {

void rewriteCursorExpressions(Rewrite& r, const std::string& text)
{
    for (size_t i = r.toks.size(); i-- > 0;) {
        if (!r.isWord(i, "CURSOR") || !r.isSym(i + 1, "(") || !(r.isWord(i + 2, "SELECT") || r.isWord(i + 2, "WITH"))) continue;
        if (i == 0 || !(r.isSym(i - 1, "(") || r.isSym(i - 1, ",") || r.isSym(i - 1, "=>"))) continue;
        // an argument of a call; a nested cursor in a select list reads its row, which a query
        // opened apart cannot
        size_t open = i - 1;
        for (int depth = 0; open > 0; --open) {
            if (r.isSym(open, ")")) ++depth;
            else if (r.isSym(open, "(") && depth-- == 0) break;
            else if (depth == 0 && (r.isWord(open, "SELECT") || r.isWord(open, "SET") || r.isWord(open, "VALUES"))) break;
        }
        if (!r.isSym(open, "(") || open == 0 || !r.isName(open - 1) || r.isWord(open - 1, "VALUES") || r.isWord(open - 1, "IN"))
            failAt(r, i, 3001, "unimplemented feature: a CURSOR expression other than a function's argument is not supported by the sandbox database");
        size_t close = r.closeParen(i + 1);
        if (close >= r.toks.size()) failAt(r, i + 1, 907, "missing right parenthesis");
        std::string query = text.substr(r.toks[i + 2].origin, r.toks[close - 1].originEnd - r.toks[i + 2].origin);
        r.replaceWith(i, close + 1, "SBX_CURSOR(" + quoteLiteral(query) + ")");
    }
}

}  // namespace tvx::oracle::sandbox
