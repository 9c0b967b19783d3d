#include "oracle/drivers/sandbox/sql/sql_rewrite.h"
#include "oracle/drivers/sandbox/sql/sql_translator.h"

namespace tvx::oracle::sandbox {
namespace {

bool isRows(const Rewrite& r, size_t i) { return r.isWord(i, "ROW") || r.isWord(i, "ROWS"); }

// The count of OFFSET or FETCH FIRST: a number, a bind variable or a parenthesised expression.
size_t countEnd(const Rewrite& r, size_t i)
{
    if (r.isSym(i, "(")) return r.closeParen(i) + 1;
    return i + 1;
}


}  // namespace

void rewriteRowLimiting(Rewrite& r)
{
    for (size_t i = 0; i < r.toks.size(); ++i) {
        bool offset = r.isWord(i, "OFFSET") && i + 2 < r.toks.size() && isRows(r, countEnd(r, i + 1));
        bool fetch = r.isWord(i, "FETCH") && (r.isWord(i + 1, "FIRST") || r.isWord(i + 1, "NEXT"));
        if (!offset && !fetch) continue;
        std::string offsetText, limitText = "-1";
        size_t k = i;
        if (offset) {
            size_t e = countEnd(r, k + 1);
            offsetText = r.text(k + 1, e);
            k = e + 1;
        }
        if (r.isWord(k, "FETCH") && (r.isWord(k + 1, "FIRST") || r.isWord(k + 1, "NEXT"))) {
            k += 2;
            size_t e = isRows(r, k) ? k : countEnd(r, k);
            limitText = e == k ? "1" : r.text(k, e);
            if (r.isWord(e, "PERCENT") || (isRows(r, e) && r.isWord(e + 1, "WITH")))
                throw TranslationError{3001, "unimplemented feature: FETCH ... PERCENT and WITH TIES are not supported by the sandbox database",
                                       r.toks[e].origin};
            if (!isRows(r, e) || !r.isWord(e + 1, "ONLY"))
                throw TranslationError{933, "SQL command not properly ended", r.toks[std::min(e, r.toks.size() - 1)].origin};
            k = e + 2;
        }
        std::string out = "LIMIT " + limitText + (offsetText.empty() ? "" : " OFFSET " + offsetText);
        r.replaceWith(i, k, out, "LIMIT");
    }
}

}  // namespace tvx::oracle::sandbox
