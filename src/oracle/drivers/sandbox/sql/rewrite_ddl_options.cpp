#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

void erase(Rewrite& r, size_t b, size_t e)
{
    r.toks.erase(r.toks.begin() + static_cast<long>(b), r.toks.begin() + static_cast<long>(std::min(e, r.toks.size())));
}

// CREATE [OR REPLACE] [FORCE | NOFORCE] [EDITIONABLE ...] VIEW ... [WITH READ ONLY | WITH CHECK OPTION [CONSTRAINT c]]
void viewOptions(Rewrite& r)
{
    for (size_t i = 1; i < r.toks.size() && !r.isWord(i, "VIEW"); ++i)
        if (r.isWord(i, "FORCE") || r.isWord(i, "NOFORCE") || r.isWord(i, "EDITIONABLE") || r.isWord(i, "NONEDITIONABLE"))
            erase(r, i, i + 1), --i;
    size_t n = r.toks.size();
    if (n > 3 && r.isWord(n - 3, "WITH") && r.isWord(n - 2, "READ") && r.isWord(n - 1, "ONLY")) {
        // kept as a comment in the view's text: DML through the view then names the right error
        r.replaceWith(n - 3, n, "/*WITH READ ONLY*/");
        return;
    }
    for (size_t i = 0; i + 2 < n; ++i)
        if (r.isWord(i, "WITH") && r.isWord(i + 1, "CHECK") && r.isWord(i + 2, "OPTION") &&
            (i + 3 == n || (r.isWord(i + 3, "CONSTRAINT") && i + 5 == n))) {
            erase(r, i, n);
            return;
        }
}

}  // namespace

void rewriteDdlOptions(Rewrite& r)
{
    bool create = r.isWord(0, "CREATE");
    size_t k = create && r.isWord(1, "OR") && r.isWord(2, "REPLACE") ? 3 : 1;
    while (r.isWord(k, "FORCE") || r.isWord(k, "NOFORCE") || r.isWord(k, "EDITIONABLE") || r.isWord(k, "NONEDITIONABLE")) ++k;
    if (create && r.isWord(k, "VIEW")) viewOptions(r);
    if (r.isWord(0, "VIEW")) viewOptions(r);  // CREATE OR REPLACE is translated from VIEW on
    if (r.isWord(0, "DROP") && r.isWord(1, "TABLE")) {
        // CASCADE CONSTRAINTS is done before SQLite drops the table; a dropped table has no recycle bin
        size_t n = r.toks.size();
        if (n > 2 && r.isWord(n - 1, "PURGE")) erase(r, n - 1, n), --n;
        if (n > 3 && r.isWord(n - 2, "CASCADE") && (r.isWord(n - 1, "CONSTRAINTS") || r.isWord(n - 1, "CONSTRAINT")))
            erase(r, n - 2, n);
    }
}

}  // namespace tvx::oracle::sandbox
