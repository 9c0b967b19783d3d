// JSON_TABLE(source [FORMAT JSON], 'row path' COLUMNS (...)) [AS] alias in a FROM list: SQLite's
// json_each over the rows the row path names, correlated to the tables before it as Oracle's
// JSON_TABLE is. One NESTED PATH level joins the nested rows (outer join: a row without them
// stays). The table's columns become json_extract over the row's value wherever the statement
// names them (alias.col, alias.* or col alone).
//   products p, JSON_TABLE(p.details, '$' COLUMNS (NESTED PATH '$.reviews[*]' COLUMNS
//     (rating INTEGER PATH '$.rating'))) r
//   -> products p, json_each(json_array(json(...))) AS "R$0" LEFT JOIN json_each("R$0".value, '$.reviews') AS "R" ON 1
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

struct JsonColumn {
    std::string name;  // as Oracle keeps it
    std::string path;
    std::string lowerPath;  // without PATH: the name in lower case, tried after the upper-cased one
    bool ordinality = false;
    bool exists = false;
    int level = 0;  // 0: the row path's rows, 1: the nested path's
};

struct JsonTable {
    std::string alias;
    std::string rowPath;
    std::string nestedPath;  // empty without NESTED
    std::vector<JsonColumn> columns;
};

std::string literalText(const WTok& t)
{
    std::string s = t.out.size() >= 2 ? t.out.substr(1, t.out.size() - 2) : t.out;
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        out += s[i];
        if (s[i] == '\'' && i + 1 < s.size() && s[i + 1] == '\'') ++i;
    }
    return out;
}

std::string quoted(const std::string& path)
{
    std::string q = "'";
    for (char c : path) q += c == '\'' ? std::string("''") : std::string(1, c);
    return q + "'";
}

// '$.a[*]' -> base '$.a', iterated; '$.a' -> '$.a', one row.
std::pair<std::string, bool> splitPath(const std::string& path)
{
    if (path.size() >= 3 && path.compare(path.size() - 3, 3, "[*]") == 0) return {path.substr(0, path.size() - 3), true};
    return {path, false};
}

// The rows of `value` at `path`, as a json_each source.
std::string rowsAt(const std::string& value, const std::string& path)
{
    auto [base, iterated] = splitPath(path);
    if (iterated) return "json_each(" + value + ", " + quoted(base) + ")";
    return "json_each(json_array(json(json_extract(" + value + ", " + quoted(base) + "))))";
}

class JsonTableRewrite {
public:
    explicit JsonTableRewrite(Rewrite& r) : r_(r) {}

    void run()
    {
        for (size_t i = 0; i + 1 < r_.toks.size(); ++i) {
            if (!r_.isWord(i, "JSON_TABLE") || !r_.isSym(i + 1, "(")) continue;
            rewriteAt(i);
        }
        if (!tables_.empty()) replaceReferences();
    }

private:
    [[noreturn]] void unsupported(size_t at, const char* what)
    {
        failAt(r_, at, 3001, std::string("unimplemented feature: JSON_TABLE ") + what + " is not supported by the sandbox database");
    }

    // COLUMNS ( ... ) at `open`: the column definitions of `level`.
    void columns(size_t open, JsonTable& t, int level)
    {
        size_t close = r_.closeParen(open);
        if (close >= r_.toks.size()) failAt(r_, open, 907, "missing right parenthesis");
        size_t k = open + 1;
        while (k < close) {
            if (r_.isWord(k, "NESTED")) {
                if (level > 0 || !t.nestedPath.empty()) unsupported(k, "with more than one NESTED PATH");
                size_t p = r_.isWord(k + 1, "PATH") ? k + 2 : k + 1;
                if (r_.toks[p].kind != TokenKind::String || !r_.isWord(p + 1, "COLUMNS") || !r_.isSym(p + 2, "("))
                    failAt(r_, p, 40597, "JSON path expression syntax error");
                t.nestedPath = literalText(r_.toks[p]);
                columns(p + 2, t, 1);
                k = r_.closeParen(p + 2) + 1;
            } else {
                if (!r_.isName(k)) failAt(r_, k, 904, "invalid identifier");
                JsonColumn c;
                c.name = r_.nameAt(k);
                c.level = level;
                c.path = "$." + c.name;
                if (r_.toks[k].kind == TokenKind::Word) {
                    std::string lower = c.name;
                    for (char& ch : lower)
                        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
                    if (lower != c.name) c.lowerPath = "$." + lower;
                }
                size_t e = k + 1;
                int depth = 0;
                for (; e < close && !(depth == 0 && r_.isSym(e, ",")); ++e) {
                    if (r_.isSym(e, "(")) ++depth;
                    else if (r_.isSym(e, ")")) --depth;
                    else if (r_.isWord(e, "ORDINALITY")) c.ordinality = true;
                    else if (r_.isWord(e, "EXISTS")) c.exists = true;
                    else if (r_.isWord(e, "PATH") && e + 1 < close && r_.toks[e + 1].kind == TokenKind::String) {
                        c.path = literalText(r_.toks[e + 1]);
                        c.lowerPath.clear();
                    }
                }
                t.columns.push_back(c);
                k = e;
            }
            if (r_.isSym(k, ",")) ++k;
        }
    }

    void rewriteAt(size_t i)
    {
        size_t close = r_.closeParen(i + 1);
        if (close >= r_.toks.size()) failAt(r_, i + 1, 907, "missing right parenthesis");
        // the source: up to the first top-level comma
        size_t comma = i + 2;
        for (int depth = 0; comma < close && !(depth == 0 && r_.isSym(comma, ",")); ++comma) {
            if (r_.isSym(comma, "(")) ++depth;
            else if (r_.isSym(comma, ")")) --depth;
        }
        size_t sourceEnd = comma;
        if (sourceEnd >= i + 4 && r_.isWord(sourceEnd - 2, "FORMAT") && r_.isWord(sourceEnd - 1, "JSON")) sourceEnd -= 2;
        if (comma >= close || sourceEnd <= i + 2 || r_.toks[comma + 1].kind != TokenKind::String)
            failAt(r_, comma, 40597, "JSON path expression syntax error");
        JsonTable t;
        t.rowPath = literalText(r_.toks[comma + 1]);
        size_t cols = findTopLevel(r_, comma + 2, close, {"COLUMNS"});
        if (cols >= close || !r_.isSym(cols + 1, "(")) failAt(r_, close, 905, "missing keyword");
        columns(cols + 1, t, 0);
        size_t end = close + 1;
        if (r_.isWord(end, "AS")) ++end;
        if (r_.isName(end) && !r_.isWord(end, "WHERE") && !r_.isWord(end, "ON") && !r_.isWord(end, "JOIN") &&
            !r_.isWord(end, "GROUP") && !r_.isWord(end, "ORDER") && !r_.isWord(end, "LEFT") && !r_.isWord(end, "CROSS")) {
            t.alias = r_.nameAt(end);
            ++end;
        } else {
            t.alias = "JSON_TABLE";
        }
        std::string source = r_.text(i + 2, sourceEnd);
        // JSON kept in a BLOB or RAW arrives as the hex text of its bytes
        std::string text = "coalesce(CASE WHEN json_valid(CAST(" + source + " AS TEXT)) THEN CAST(" + source +
                           " AS TEXT) END, SBX_RAW_TEXT(" + source + "))";
        std::string outer = "\"" + t.alias + (t.nestedPath.empty() ? "" : "$0") + "\"";
        std::string sql = rowsAt(text, t.rowPath) + " AS " + outer;
        if (!t.nestedPath.empty())
            sql += " LEFT JOIN " + rowsAt(outer + ".value", t.nestedPath) + " AS \"" + t.alias + "\" ON 1";
        r_.replaceWith(i, end, sql);
        tables_.push_back(t);
    }

    std::string valueOf(const JsonTable& t, const JsonColumn& c) const
    {
        std::string row = "\"" + t.alias + (c.level == 0 && !t.nestedPath.empty() ? "$0" : "") + "\"";
        if (c.ordinality) return "(" + row + ".key + 1)";
        if (c.exists) return "(CASE WHEN json_type(" + row + ".value, " + quoted(c.path) + ") IS NULL THEN 'false' ELSE 'true' END)";
        std::string value = "json_extract(" + row + ".value, " + quoted(c.path) + ")";
        if (!c.lowerPath.empty()) value = "coalesce(" + value + ", json_extract(" + row + ".value, " + quoted(c.lowerPath) + "))";
        return value;
    }

    const JsonColumn* find(const JsonTable& t, const std::string& name) const
    {
        for (const JsonColumn& c : t.columns)
            if (c.name == name) return &c;
        return nullptr;
    }

    // Whether token k stands alone as a select item (then the value keeps the column's name).
    bool wholeItem(size_t b, size_t e) const
    {
        bool before = b > 0 && (r_.isSym(b - 1, ",") || r_.isWord(b - 1, "SELECT") || r_.isWord(b - 1, "DISTINCT"));
        bool after = e >= r_.toks.size() || r_.isSym(e, ",") || r_.isWord(e, "FROM");
        return before && after;
    }

    // An unqualified name in a place where a column may stand (not a label, not a table).
    bool operandPlace(size_t k) const
    {
        if (k == 0) return false;
        const WTok& prev = r_.toks[k - 1];
        if (prev.kind == TokenKind::Symbol) return prev.key != ")" && prev.key != ".";
        static const char* const words[] = {"SELECT", "WHERE", "AND", "OR", "NOT", "BY", "ON", "WHEN", "THEN", "ELSE",
                                            "IN", "DISTINCT", "HAVING", "BETWEEN", "IS", "LIKE", "CASE"};
        for (const char* w : words)
            if (prev.key == w && prev.kind == TokenKind::Word) return true;
        return false;
    }

    void replaceReferences()
    {
        for (size_t k = 0; k < r_.toks.size(); ++k) {
            if (!r_.isName(k)) continue;
            bool qualified = r_.isSym(k + 1, ".") && k + 2 < r_.toks.size();
            for (const JsonTable& t : tables_) {
                if (qualified && r_.nameAt(k) == t.alias && r_.isSym(k + 2, "*")) {
                    std::string list;
                    for (const JsonColumn& c : t.columns) list += (list.empty() ? "" : ", ") + valueOf(t, c) + " AS \"" + c.name + "\"";
                    r_.replaceWith(k, k + 3, list);
                    break;
                }
                if (qualified && r_.nameAt(k) == t.alias && r_.isName(k + 2)) {
                    const JsonColumn* c = find(t, r_.nameAt(k + 2));
                    if (!c) continue;
                    std::string v = valueOf(t, *c);
                    if (wholeItem(k, k + 3)) v += " AS \"" + c->name + "\"";
                    r_.replaceWith(k, k + 3, v);
                    break;
                }
                if (!qualified && !r_.isSym(k + 1, "(") && operandPlace(k)) {
                    const JsonColumn* c = find(t, r_.nameAt(k));
                    if (!c) continue;
                    std::string v = valueOf(t, *c);
                    if (wholeItem(k, k + 1)) v += " AS \"" + c->name + "\"";
                    r_.replaceWith(k, k + 1, v);
                    break;
                }
            }
        }
    }

    Rewrite& r_;
    std::vector<JsonTable> tables_;
};

}  // namespace

void rewriteJsonTables(Rewrite& r) { JsonTableRewrite(r).run(); }

}  // namespace tvx::oracle::sandbox
