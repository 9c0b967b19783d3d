// NEW before a constructor is only a word: NEW t(a, b) is t(a, b). An object table keeps an
// instance's attributes as its columns, so INSERT INTO object_table VALUES (t(a, b)) inserts the
// row (a, b); a table is taken for t's object table when its columns are t's attributes, in order.
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

void dropNewBeforeConstructors(Rewrite& r)
{
    for (size_t i = 0; i + 2 < r.toks.size(); ++i) {
        if (!r.isWord(i, "NEW") || !r.isName(i + 1) || (i > 0 && r.isSym(i - 1, "."))) continue;
        size_t call = r.isSym(i + 2, ".") && r.isName(i + 3) ? i + 4 : i + 2;
        if (r.isSym(call, "(")) r.toks.erase(r.toks.begin() + static_cast<long>(i));
    }
}

// How many values the parentheses at `open` hold.
size_t valuesIn(const Rewrite& r, size_t open)
{
    size_t close = r.closeParen(open);
    if (close == open + 1) return 0;
    size_t n = 1;
    for (size_t k = open + 1, depth = 0; k < close; ++k) {
        if (r.isSym(k, "(")) ++depth;
        else if (r.isSym(k, ")")) --depth;
        else if (depth == 0 && r.isSym(k, ",")) ++n;
    }
    return n;
}

void expandWholeInstance(Rewrite& r, const TranslateOptions& options)
{
    if (!options.objectAttributes || !options.tableColumns || !r.isWord(0, "INSERT") || !r.isWord(1, "INTO") || !r.isName(2))
        return;
    std::string owner = options.currentUser, table = r.nameAt(2);
    size_t k = 3;
    if (r.isSym(3, ".") && r.isName(4)) {
        owner = table;
        table = r.nameAt(4);
        k = 5;
    }
    if (!r.isWord(k, "VALUES") && r.isName(k)) ++k;  // an alias
    if (!r.isWord(k, "VALUES") || !r.isSym(k + 1, "(")) return;
    size_t open = k + 1, close = r.closeParen(open), type = open + 1;
    size_t args = r.isSym(type + 1, ".") && r.isName(type + 2) ? type + 3 : type + 1;
    if (close >= r.toks.size() || close + 1 != r.toks.size() || !r.isName(type) || !r.isSym(args, "(") ||
        r.closeParen(args) + 1 != close)
        return;
    std::string name = args == type + 3 ? r.nameAt(type) + "." + r.nameAt(type + 2) : r.nameAt(type);
    std::vector<std::string> attributes = options.objectAttributes(name);
    // a table of one column holds the instance itself
    if (attributes.size() < 2 || valuesIn(r, args) != attributes.size() || options.tableColumns(owner, table) != attributes)
        return;
    r.toks.erase(r.toks.begin() + static_cast<long>(close - 1));
    r.toks.erase(r.toks.begin() + static_cast<long>(type), r.toks.begin() + static_cast<long>(args + 1));
}

}  // namespace

void rewriteObjectInstances(Rewrite& r, const TranslateOptions& options)
{
    dropNewBeforeConstructors(r);
    expandWholeInstance(r, options);
}

}  // namespace tvx::oracle::sandbox
