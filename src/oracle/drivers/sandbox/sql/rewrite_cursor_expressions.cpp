// CURSOR(subquery) passed to a function (TABLE(f(CURSOR(SELECT ...)))): the query's Oracle text
// goes to SBX_CURSOR, whose value the engine opens as a ref cursor when the function is called.
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {

void rewriteCursorExpressions(Rewrite& r, const std::string& text)
{
    for (size_t i = r.toks.size(); i-- > 0;) {
        if (!r.isWord(i, "CURSOR") || !r.isSym(i + 1, "(") || !(r.isWord(i + 2, "SELECT") || r.isWord(i + 2, "WITH"))) continue;
        if (i == 0 || !(r.isSym(i - 1, "(") || r.isSym(i - 1, ",") || r.isSym(i - 1, "=>"))) continue;  // an argument
        size_t close = r.closeParen(i + 1);
        if (close >= r.toks.size()) failAt(r, i + 1, 907, "missing right parenthesis");
        std::string query = text.substr(r.toks[i + 2].origin, r.toks[close - 1].originEnd - r.toks[i + 2].origin);
        std::string quoted = "'";
        for (char c : query) quoted += c == '\'' ? std::string("''") : std::string(1, c);
        quoted += "'";
        r.replaceWith(i, close + 1, "SBX_CURSOR(" + quoted + ")");
    }
}

}  // namespace tvx::oracle::sandbox
