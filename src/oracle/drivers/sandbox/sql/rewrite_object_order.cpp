// A column of an object type sorted, grouped or compared: SQLite would compare the instances'
// BLOBs, so each such operand becomes SBX_OBJ_KEY(x, ordering) COLLATE SBX_OBJECT, what the
// type's MAP method gives (or the instance, which the collation compares with its ORDER
// method). The other operand of a comparison gets the same call, which leaves a value that is
// no object as it is. SELECT DISTINCT of such columns groups them by the same keys.
#include <cctype>
#include <map>

#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

struct TableName {
    std::string owner, table;
};

// Only a declared type that is one name (OWNER.NAME) and none of SQL's own may be a user's
// type; the common ones are told apart here, without asking the schema.
bool mayBeUserType(const std::string& declared)
{
    if (declared.empty()) return false;
    for (char c : declared)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#' || c == '.')) return false;
    static const std::set<std::string> builtins = {"NUMBER", "INTEGER", "INT", "FLOAT", "DATE", "VARCHAR2", "CHAR",
                                                   "CLOB", "BLOB", "RAW", "TIMESTAMP", "TEXT", "REAL", "NUMERIC"};
    std::string upper;
    for (char c : declared) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return !builtins.count(upper);
}

class ObjectOrder {
public:
    ObjectOrder(Rewrite& r, const TranslateOptions& options) : r_(r), options_(options) {}

    void run()
    {
        // a view's text is checked where the session's functions are not known: it keeps the
        // BLOBs, which still sort by a MAP value they lead with
        if (!options_.columnType || !options_.objectType || r_.isWord(0, "CREATE") || r_.isWord(0, "VIEW")) return;
        findTables();
        if (tables_.empty()) return;
        for (size_t i = 0; i + 1 < r_.toks.size(); ++i) {
            if ((r_.isWord(i, "ORDER") || r_.isWord(i, "GROUP")) && r_.isWord(i + 1, "BY")) keys(i + 2);
            else if (i > 0 && r_.isWord(i, "DISTINCT") && r_.isWord(i - 1, "SELECT")) distinctColumns(i);
            else if (isComparison(i)) comparison(i);
        }
    }

private:
    // FROM / JOIN / UPDATE / , followed by [owner.]table [AS] alias.
    void findTables()
    {
        for (size_t i = 1; i < r_.toks.size(); ++i) {
            bool table = r_.isWord(i - 1, "FROM") || r_.isWord(i - 1, "JOIN") || r_.isWord(i - 1, "UPDATE") || r_.isSym(i - 1, ",");
            if (!table || !r_.isName(i)) continue;
            TableName t{options_.currentUser, r_.nameAt(i)};
            size_t k = i + 1;
            if (r_.isSym(k, ".") && r_.isName(k + 1)) {
                t.owner = t.table;
                t.table = r_.nameAt(k + 1);
                k += 2;
            }
            if (r_.isSym(k, "(")) continue;  // a call, not a table
            if (r_.isWord(k, "AS")) ++k;
            std::string alias = r_.isName(k) && !isClauseWord(r_.toks[k].key) ? r_.nameAt(k) : t.table;
            tables_[alias] = t;
            tables_.emplace(t.table, t);
        }
    }

    bool objectType(const TableName& t, const std::string& column) const
    {
        std::string declared = options_.columnType(t.owner, t.table, column);
        return mayBeUserType(declared) && options_.objectType(declared);
    }

    // Whether [b, e) is just a column of an object type: alias.column or column.
    bool objectColumn(size_t b, size_t e) const
    {
        if (e == b + 3 && r_.isName(b) && r_.isSym(b + 1, ".") && r_.isName(b + 2)) {
            auto t = tables_.find(r_.nameAt(b));
            return t != tables_.end() && objectType(t->second, r_.nameAt(b + 2));
        }
        if (e != b + 1 || !r_.isName(b) || (r_.toks[b].kind == TokenKind::Word && isClauseWord(r_.toks[b].key))) return false;
        for (const auto& [alias, t] : tables_)
            if (alias == t.table && objectType(t, r_.nameAt(b))) return true;
        return false;
    }

    void wrap(size_t b, size_t e, bool ordering)
    {
        TokenBuilder t(r_.toks[b].origin);
        t.sql("SBX_OBJ_KEY (").copy(r_, b, e).sql(ordering ? ", 1 ) COLLATE SBX_OBJECT" : ", 0 ) COLLATE SBX_OBJECT");
        replaceTokens(r_, b, e, t.toks);
    }

    // The keys of ORDER BY / GROUP BY from `b` on, up to the end of the clause at its depth.
    void keys(size_t b)
    {
        int depth = 0;
        for (size_t k = b; k <= r_.toks.size(); ++k) {
            bool last = k == r_.toks.size() || (depth == 0 && r_.isSym(k, ")")) ||
                        (depth == 0 && r_.toks[k].kind == TokenKind::Word && isClauseWord(r_.toks[k].key) &&
                         !r_.isWord(k, "ASC") && !r_.isWord(k, "DESC") && !r_.isWord(k, "NULLS"));
            if (last || (depth == 0 && r_.isSym(k, ","))) {
                size_t e = k;
                while (e > b && (r_.isWord(e - 1, "ASC") || r_.isWord(e - 1, "DESC") || r_.isWord(e - 1, "FIRST") ||
                                 r_.isWord(e - 1, "LAST") || r_.isWord(e - 1, "NULLS")))
                    --e;
                if (objectColumn(b, e)) {
                    wrap(b, e, true);
                    k = b;  // go on from the wrapped key, now longer
                    depth = 0;
                    b = k;
                    continue;
                }
                if (last) return;
                b = k + 1;
                continue;
            }
            if (r_.isSym(k, "(")) ++depth;
            else if (r_.isSym(k, ")")) --depth;
        }
    }

    // SELECT DISTINCT columns, an object's among them: instances are one when their MAP or ORDER
    // method says so, as GROUP BY the columns' keys groups them.
    void distinctColumns(size_t i)
    {
        QueryBlock q = findQueryBlock(r_, i);
        if (q.select != i - 1 || q.from == kNone || q.groupBy != kNone || q.having != kNone) return;
        auto items = splitTopLevel(r_, i + 1, q.from, ",");
        bool objects = false;
        for (const auto& [b, e] : items) {
            if (!(e == b + 1 || (e == b + 3 && r_.isSym(b + 1, ".")))) return;  // columns only, without aliases
            objects = objects || objectColumn(b, e);
        }
        if (!objects) return;
        size_t at = q.orderBy != kNone ? q.orderBy : q.tail != kNone ? q.tail : q.end;
        TokenBuilder t(r_.toks[at - 1].originEnd);
        t.sql("GROUP BY");
        for (size_t k = 0; k < items.size(); ++k) {
            auto [b, e] = items[k];
            if (k) t.sql(",");
            if (objectColumn(b, e)) t.sql("SBX_OBJ_KEY (").copy(r_, b, e).sql(", 0 ) COLLATE SBX_OBJECT");
            else t.copy(r_, b, e);
        }
        replaceTokens(r_, at, at, t.toks);
        r_.toks.erase(r_.toks.begin() + static_cast<long>(i));
    }

    bool isComparison(size_t i) const
    {
        for (const char* op : {"=", "<>", "<", ">", "<=", ">="})
            if (r_.isSym(i, op)) return true;
        return false;
    }

    // UPDATE ... SET column = value assigns: no comparison.
    bool assignment(size_t b) const
    {
        int depth = 0;
        for (size_t k = b; k-- > 0;) {
            if (r_.isSym(k, ")")) ++depth;
            else if (r_.isSym(k, "(") && depth-- == 0) return false;
            else if (depth == 0 && r_.toks[k].kind == TokenKind::Word &&
                     (r_.isWord(k, "SET") || isClauseWord(r_.toks[k].key) || r_.isWord(k, "AND") || r_.isWord(k, "OR")))
                return r_.isWord(k, "SET");
        }
        return false;
    }

    void comparison(size_t i)
    {
        if (i == 0) return;
        size_t lb = operandStart(r_, i - 1), re = operandEnd(r_, i + 1);
        if (lb >= i || re <= i + 1 || !(objectColumn(lb, i) || objectColumn(i + 1, re)) || assignment(lb)) return;
        bool ordering = !r_.isSym(i, "=") && !r_.isSym(i, "<>");
        wrap(i + 1, re, ordering);
        wrap(lb, i, ordering);
    }

    Rewrite& r_;
    const TranslateOptions& options_;
    std::map<std::string, TableName> tables_;  // by alias, and by name
};

}  // namespace

void rewriteObjectOrder(Rewrite& r, const TranslateOptions& options) { ObjectOrder(r, options).run(); }

}  // namespace tvx::oracle::sandbox
