#include "oracle/drivers/sandbox/sql/sql_rewrite.h"
#include "oracle/drivers/sandbox/sql/sql_translator.h"

namespace tvx::oracle::sandbox {

void rewriteJsonConditions(Rewrite& r)
{
    for (size_t i = 1; i + 1 < r.toks.size(); ++i) {
        bool negated = r.isWord(i + 1, "NOT");
        size_t json = negated ? i + 2 : i + 1;
        if (!r.isWord(i, "IS") || !r.isWord(json, "JSON")) continue;
        // the operand before IS: a name (maybe qualified) or a parenthesised expression
        size_t b = i - 1;
        if (r.isSym(b, ")")) {
            int depth = 0;
            for (size_t k = b + 1; k-- > 0;) {
                if (r.isSym(k, ")")) ++depth;
                else if (r.isSym(k, "(") && --depth == 0) { b = k; break; }
            }
        } else {
            while (b >= 2 && r.isSym(b - 1, ".")) b -= 2;
        }
        std::string operand;
        for (size_t k = b; k < i; ++k) operand += r.toks[k].out;
        // a BLOB holding JSON text counts as JSON, as in Oracle
        // NULL is neither JSON nor not JSON (json_valid says 0)
        // and so does a RAW's hex text whose bytes are JSON
        std::string test = "(CASE WHEN " + operand + " IS NULL THEN NULL ELSE (json_valid(CAST(" + operand +
                           " AS TEXT)) OR coalesce(json_valid(SBX_RAW_TEXT(" + operand + ")), 0)) END)";
        r.replaceWith(b, json + 1, negated ? "NOT " + test : test);
        i = b;
    }
}

}  // namespace tvx::oracle::sandbox
