#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

// Words after which owner.name ( names a table with its column list, not a call.
bool tablePosition(const Rewrite& r, size_t i, bool ddl)
{
    if (i == 0) return true;
    static const char* const words[] = {"INTO", "TABLE", "REFERENCES", "UPDATE", "INDEX", "VIEW", "FROM", "JOIN", "USING"};
    for (const char* w : words)
        if (r.isWord(i - 1, w)) return true;
    return ddl && r.isWord(i - 1, "ON");
}

}  // namespace

void rewriteStoredCalls(Rewrite& r)
{
    size_t from = 0;
    bool ddl = r.isWord(0, "CREATE") || r.isWord(0, "ALTER");
    if (ddl || r.isWord(0, "DROP") || r.isWord(0, "GRANT") || r.isWord(0, "REVOKE") || r.isWord(0, "COMMENT")) {
        // only the query of CREATE VIEW ... AS SELECT has calls
        while (from < r.toks.size() && !r.isWord(from, "SELECT")) ++from;
    }
    for (size_t i = from; i < r.toks.size(); ++i) {
        if (!r.isName(i) || (i > 0 && r.isSym(i - 1, ".")) || tablePosition(r, i, ddl)) continue;
        size_t end = i + 1;
        std::string name = r.nameAt(i);
        while (r.isSym(end, ".") && r.isName(end + 1) && end < i + 5) {
            name += "." + r.nameAt(end + 1);
            end += 2;
        }
        if (end == i + 1 || !r.isSym(end, "(")) continue;
        // one SQLite function per dotted name; the session resolves it when SQLite first asks
        std::string quoted = "\"";
        for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        r.replaceWith(i, end, quoted + "\"", name);
    }
}

}  // namespace tvx::oracle::sandbox
