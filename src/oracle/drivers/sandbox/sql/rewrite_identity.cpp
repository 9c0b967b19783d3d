/*
 * Turns identity columns in a CREATE TABLE into defaults drawn from a sequence for each column.
 * The column list is walked at its top level, and the start of each item is tracked so its first
 * name serves as the column name. identityEnd measures the GENERATED ... AS IDENTITY clause, which
 * is replaced by DEFAULT (SBX_NEXTVAL(owner, sequence)), wrapped in SBX_IDENTITY_DRAWN for ALWAYS.
 */
#include "oracle/drivers/sandbox/catalog/constraint_catalog.h"
#include "oracle/drivers/sandbox/catalog/identity_columns.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

// One past the end of GENERATED ... AS IDENTITY [(...)] at i; i when it is no identity clause.
size_t identityEnd(const Rewrite& r, size_t i)
{
    size_t k = i + 1;
    // BY DEFAULT ON NULL spans four words and BY DEFAULT two, so AS is looked for after them.
    if (r.isWord(k, "ALWAYS")) ++k;
    else if (r.isWord(k, "BY") && r.isWord(k + 1, "DEFAULT")) k += r.isWord(k + 2, "ON") && r.isWord(k + 3, "NULL") ? 4 : 2;
    if (!r.isWord(k, "AS") || !r.isWord(k + 1, "IDENTITY")) return i;
    k += 2;
    if (r.isSym(k, "(")) k = r.closeParen(k) + 1;
    return k;
}

}  // namespace

void rewriteIdentityColumns(Rewrite& r, const std::string& currentUser)
{
    if (!r.isWord(0, "CREATE") || !r.isWord(1, "TABLE")) return;
    bool qualified = r.isSym(3, ".");
    // CREATE TABLE s . t ( puts the table name at 4, and CREATE TABLE t ( at 2.
    size_t name = qualified ? 4 : 2;
    if (!r.isName(name) || !r.isSym(name + 1, "(")) return;
    std::string owner = qualified ? r.nameAt(2) : currentUser;
    std::string table = r.nameAt(name);
    size_t itemStart = name + 2;
    int depth = 1;
    // Depth starts at 1 inside the column list, so the loop stops at its closing parenthesis.
    for (size_t i = name + 2; i < r.toks.size() && depth > 0; ++i) {
        if (r.isSym(i, "(")) ++depth;
        else if (r.isSym(i, ")")) --depth;
        else if (depth == 1 && r.isSym(i, ",")) itemStart = i + 1;
        else if (depth == 1 && r.isWord(i, "GENERATED") && r.isName(itemStart)) {
            size_t end = identityEnd(r, i);
            if (end == i) continue;
            std::string seq = identitySequenceName(table, r.nameAt(itemStart));
            std::string next = "SBX_NEXTVAL(" + quoteSqlText(owner) + ", " + quoteSqlText(seq) + ")";
            // ALWAYS is read before replaceWith rewrites the tokens from i on.
            if (r.isWord(i + 1, "ALWAYS")) next = "SBX_IDENTITY_DRAWN(" + next + ")";
            r.replaceWith(i, end, "DEFAULT (" + next + ")");
        }
    }
}

}  // namespace tvx::oracle::sandbox
