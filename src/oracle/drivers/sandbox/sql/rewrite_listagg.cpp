#include "oracle/drivers/sandbox/sql/sql_rewrite.h"
#include "oracle/drivers/sandbox/sql/sql_translator.h"

namespace tvx::oracle::sandbox {
void rewriteListagg(Rewrite& r)
{
    for (size_t i = 0; i + 1 < r.toks.size(); ++i) {
        if (!r.isWord(i, "LISTAGG") || !r.isSym(i + 1, "(")) continue;
        size_t close = r.closeParen(i + 1);
        if (close >= r.toks.size()) return;
        // the value, the separator, and ON OVERFLOW ... (the sandbox has no length limit to overflow)
        size_t argsEnd = close;
        for (size_t k = i + 2; k < close; ++k)
            if (r.isWord(k, "ON") && r.isWord(k + 1, "OVERFLOW")) { argsEnd = k; break; }
        std::string args = r.text(i + 2, argsEnd);
        size_t end = close + 1;
        std::string key = "NULL", desc = "0";
        if (r.isWord(end, "WITHIN") && r.isWord(end + 1, "GROUP") && r.isSym(end + 2, "(")) {
            size_t groupClose = r.closeParen(end + 2);
            size_t b = end + 3;
            if (r.isWord(b, "ORDER") && r.isWord(b + 1, "BY")) b += 2;
            size_t e = groupClose;
            if (r.isWord(e - 2, "NULLS")) e -= 2;
            if (r.isWord(e - 1, "DESC")) { desc = "1"; --e; }
            else if (r.isWord(e - 1, "ASC")) --e;
            for (size_t k = b; k < e; ++k)
                if (r.isSym(k, ","))
                    throw TranslationError{3001, "unimplemented feature: LISTAGG ordered by more than one key is not supported by the sandbox database",
                                           r.toks[k].origin};
            key = r.text(b, e);
            end = groupClose + 1;
        }
        bool separator = false;
        int depth = 0;
        for (size_t k = i + 2; k < argsEnd; ++k) {
            if (r.isSym(k, "(")) ++depth;
            else if (r.isSym(k, ")")) --depth;
            else if (depth == 0 && r.isSym(k, ",")) separator = true;
        }
        r.replaceWith(i, end, "SBX_LISTAGG(" + args + (separator ? "" : ", NULL") + ", " + key + ", " + desc + ")");
    }
}

}  // namespace tvx::oracle::sandbox
