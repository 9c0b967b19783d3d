#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

// After [owner.]table at i: the index of a following alias, or 0.
size_t aliasAfterTable(const Rewrite& r, size_t i, const char* clause)
{
    if (!r.isName(i)) return 0;
    if (r.isSym(i + 1, ".") && r.isName(i + 2)) i += 2;
    size_t a = i + 1;
    if (!r.isName(a) || r.isWord(a, clause) || r.isWord(a, "AS") || r.isWord(a, "RETURNING")) return 0;
    return a;
}

WTok asWord(size_t at) { return WTok{TokenKind::Word, "AS", "AS", at, at}; }

}  // namespace

void rewriteDmlAlias(Rewrite& r)
{
    if (r.isWord(0, "UPDATE")) {
        size_t a = aliasAfterTable(r, 1, "SET");
        if (!a) return;
        std::string alias = r.toks[a].out;
        r.toks.insert(r.toks.begin() + static_cast<long>(a), asWord(r.toks[a].origin));
        // SET alias.col = ...: SQLite names the assigned columns without their table
        int depth = 0;
        for (size_t i = a + 2; i + 2 < r.toks.size(); ++i) {
            if (r.isSym(i, "(")) ++depth;
            else if (r.isSym(i, ")")) --depth;
            else if (depth == 0 && r.isWord(i, "WHERE")) break;
            else if (depth == 0 && (r.isWord(i - 1, "SET") || r.isSym(i - 1, ",")) && r.toks[i].out == alias &&
                     r.isSym(i + 1, "."))
                r.toks.erase(r.toks.begin() + static_cast<long>(i), r.toks.begin() + static_cast<long>(i + 2));
        }
    } else if (r.isWord(0, "DELETE")) {
        size_t a = aliasAfterTable(r, r.isWord(1, "FROM") ? 2 : 1, "WHERE");
        if (a) r.toks.insert(r.toks.begin() + static_cast<long>(a), asWord(r.toks[a].origin));
    }
}

}  // namespace tvx::oracle::sandbox
