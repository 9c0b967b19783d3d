#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

// Words that end an ORDER BY list at its own depth.
bool endsOrderBy(const Rewrite& r, size_t i)
{
    for (const char* w : {"LIMIT", "OFFSET", "FETCH", "FOR", "UNION", "INTERSECT", "MINUS", "EXCEPT", "ROWS", "RANGE"})
        if (r.isWord(i, w)) return true;
    return false;
}

WTok word(const std::string& text, size_t at) { return WTok{TokenKind::Word, text, text, at, at}; }

// Adds Oracle's NULL placement to the item [b, e) unless it says its own.
size_t placeNulls(Rewrite& r, size_t b, size_t e)
{
    if (e <= b || (e - b >= 2 && r.isWord(e - 2, "NULLS"))) return e;
    bool desc = r.isWord(e - 1, "DESC");
    size_t at = r.toks[e - 1].originEnd;
    r.toks.insert(r.toks.begin() + static_cast<long>(e), {word("NULLS", at), word(desc ? "FIRST" : "LAST", at)});
    return e + 2;
}

}  // namespace

void rewriteNullOrdering(Rewrite& r)
{
    for (size_t i = 0; i + 1 < r.toks.size(); ++i) {
        if (!r.isWord(i, "ORDER") || !r.isWord(i + 1, "BY")) continue;
        size_t b = i + 2;
        int depth = 0;
        size_t k = b;
        for (; k < r.toks.size(); ++k) {
            if (r.isSym(k, "(")) {
                ++depth;
            } else if (r.isSym(k, ")")) {
                if (depth-- == 0) break;
            } else if (depth == 0 && r.isSym(k, ",")) {
                k = placeNulls(r, b, k);
                b = k + 1;
            } else if (depth == 0 && endsOrderBy(r, k)) {
                break;
            }
        }
        placeNulls(r, b, k);
        i = b;
    }
}

}  // namespace tvx::oracle::sandbox
