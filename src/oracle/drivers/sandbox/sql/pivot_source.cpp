#include "oracle/drivers/sandbox/sql/pivot_source.h"

#include "oracle/drivers/sandbox/sql/query_block.h"

namespace tvx::oracle::sandbox {
namespace {

[[noreturn]] void unsupported(const Rewrite& r, size_t at, const std::string& what)
{
    failAt(r, at, 3001, "unimplemented feature: " + r.toks[at].key + " " + what + " is not supported by the sandbox database");
}

// Names of a select list's columns: its aliases, or the (last part of) column names.
std::vector<std::string> selectListNames(const Rewrite& r, size_t at, size_t select, size_t close)
{
    size_t from = findTopLevel(r, select + 1, close, {"FROM"});
    std::vector<std::string> names;
    for (auto [b, e] : splitTopLevel(r, select + 1, from, ",")) {
        if (e == b || r.isSym(e - 1, "*")) unsupported(r, at, "of a source whose columns are not named");
        bool single = e == b + 1 || (e >= b + 3 && r.isSym(e - 2, "."));
        bool alias = e - b >= 2 && r.isName(e - 1) && (r.isWord(e - 2, "AS") || !(r.toks[e - 2].kind == TokenKind::Symbol && !r.isSym(e - 2, ")")));
        if (!single && !alias) unsupported(r, at, "of a source whose columns are not named");
        names.push_back(r.nameAt(e - 1));
    }
    return names;
}

}  // namespace

PivotSource pivotSource(const Rewrite& r, size_t at, const TableColumnLookup& columnsOf, const std::string& currentUser)
{
    PivotSource source;
    // the source just before: (subquery) [alias] or [owner.]table [alias]
    size_t srcB = at - 1;
    bool alias = r.isName(srcB) && srcB > 0 && !r.isSym(srcB - 1, ".") &&
                 (r.isSym(srcB - 1, ")") || (r.isName(srcB - 1) && !r.isWord(srcB - 1, "FROM") && !r.isWord(srcB - 1, "JOIN")));
    if (alias) --srcB;
    std::vector<std::string>& columns = source.columns;
    if (r.isSym(srcB, ")")) {
        size_t open = srcB;
        for (int depth = 0;; --open) {
            if (r.isSym(open, ")")) ++depth;
            else if (r.isSym(open, "(") && --depth == 0) break;
            if (open == 0) unsupported(r, at, "of this source");
        }
        if (!r.isWord(open + 1, "SELECT")) unsupported(r, at, "of this source");
        columns = selectListNames(r, at, open + 1, r.closeParen(open));
        srcB = open;
    } else {
        if (!r.isName(srcB)) unsupported(r, at, "of this source");
        std::string owner = currentUser, table = r.nameAt(srcB);
        if (srcB >= 2 && r.isSym(srcB - 1, ".") && r.isName(srcB - 2)) {
            owner = r.nameAt(srcB - 2);
            srcB -= 2;
        }
        if (columnsOf) columns = columnsOf(owner, table);
        for (std::string& c : columns)  // names as Oracle keeps unquoted ones
            for (char& ch : c) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
        if (columns.empty()) failAt(r, srcB, 942, "table or view does not exist");
    }
    source.begin = srcB;
    return source;
}

}  // namespace tvx::oracle::sandbox
