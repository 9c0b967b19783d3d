// A text literal or bind variable compared with a column takes the column's type, as Oracle
// converts it: a DATE
// or TIMESTAMP column reads it with the session's format (ORA-01858, ORA-01861 when it does not
// fit), a NUMBER column as a number (ORA-01722 when it is none), and a CHAR(n) column compares
// blank-padded (a literal only: a bind is VARCHAR2, compared as it stands). TO_DATE(date column, format) first makes the date text in the session's format.
// The conversions are calls on constants, so an index on the column still serves.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"
#include "oracle/drivers/sandbox/sql/translation_rules.h"

namespace tvx::oracle::sandbox {
namespace {

struct TableRef {
    std::string owner, table, alias;
};

enum class TypeClass { None, Date, Timestamp, Number, Char, Mixed };

struct ColumnClass {
    TypeClass kind = TypeClass::None;
    long length = 0;  // CHAR(n)
};

ColumnClass classOf(const std::string& declared)
{
    std::string t;
    for (char c : declared) t += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    auto starts = [&](const char* w) { return t.rfind(w, 0) == 0; };
    if (t == "DATE") return {TypeClass::Date, 0};
    if (starts("TIMESTAMP")) return {TypeClass::Timestamp, 0};
    static const char* const numbers[] = {"NUMBER", "INTEGER", "INT", "SMALLINT", "DECIMAL", "NUMERIC", "FLOAT", "REAL", "BINARY_"};
    for (const char* n : numbers)
        if (starts(n)) return {TypeClass::Number, 0};
    if ((starts("CHAR(") || starts("NCHAR(") || starts("CHAR (")) && t.find("VAR") == std::string::npos) {
        size_t p = t.find('(');
        return {TypeClass::Char, std::strtol(t.c_str() + p + 1, nullptr, 10)};
    }
    if (t == "CHAR" || t == "NCHAR") return {TypeClass::Char, 1};
    return {};
}

bool isClauseStop(const WTok& t) { return t.kind == TokenKind::Word && clauseWords().count(t.key); }

class ImplicitConversion {
public:
    ImplicitConversion(Rewrite& r, const ColumnTypeLookup& lookup, const std::string& user) : r_(r), lookup_(lookup), user_(user) {}

    void run()
    {
        findTables();
        if (refs_.empty()) return;
        for (size_t i = 0; i < r_.toks.size(); ++i) {
            if (isComparison(i)) comparison(i);
            else if (r_.isWord(i, "BETWEEN")) between(i);
            else if (r_.isWord(i, "IN") && r_.isSym(i + 1, "(")) inList(i);
            else if (r_.isWord(i, "TO_DATE") && r_.isSym(i + 1, "(")) toDateOfDate(i + 2);
        }
    }

private:
    // One table named at `i` (owner.table or table), with the alias after it.
    size_t tableAt(size_t i)
    {
        if (!r_.isName(i)) return i;
        TableRef ref{user_, r_.nameAt(i), ""};
        size_t k = i + 1;
        if (r_.isSym(k, ".") && r_.isName(k + 1)) {
            ref.owner = ref.table;
            ref.table = r_.nameAt(k + 1);
            k += 2;
        }
        if (r_.isWord(k, "AS")) ++k;
        if (r_.isName(k) && !isClauseStop(r_.toks[k]) && !r_.isWord(k, "WHERE")) ref.alias = r_.nameAt(k++);
        refs_.push_back(ref);
        return k;
    }

    void findTables()
    {
        for (size_t i = 0; i + 1 < r_.toks.size(); ++i) {
            if (r_.isWord(i, "JOIN") || r_.isWord(i, "UPDATE") || r_.isWord(i, "INTO")) tableAt(i + 1);
            if (!r_.isWord(i, "FROM")) continue;
            // FROM a, b x, (subquery) y: every name of the list at this depth
            int depth = 0;
            for (size_t k = i + 1; k < r_.toks.size(); ++k) {
                if (r_.isSym(k, "(")) ++depth;
                else if (r_.isSym(k, ")") && --depth < 0) break;
                else if (depth == 0 && isClauseStop(r_.toks[k])) break;
                else if (depth == 0 && (k == i + 1 || r_.isSym(k - 1, ","))) k = std::max(tableAt(k), k + 1) - 1;  // always forward
            }
        }
    }

    bool isComparison(size_t i) const
    {
        for (const char* op : {"=", "<>", "<", ">", "<=", ">="})
            if (r_.isSym(i, op)) return true;
        return false;
    }

    // A column at [b, e): name or qualifier.name, nothing around it that makes it part of more.
    ColumnClass columnAt(size_t b, size_t e) const
    {
        if (e > r_.toks.size()) return {};  // a comparison that ends the text has no right side
        if (e == b + 1 && r_.toks[b].kind == TokenKind::Word) return typeOf("", r_.toks[b].key);
        if (e == b + 3 && r_.isName(b) && r_.isSym(b + 1, ".") && r_.isName(b + 2)) return typeOf(r_.nameAt(b), r_.nameAt(b + 2));
        return {};
    }

    ColumnClass typeOf(const std::string& qualifier, const std::string& column) const
    {
        ColumnClass found;
        for (const TableRef& t : refs_) {
            if (!qualifier.empty() && qualifier != t.alias && qualifier != t.table) continue;
            std::string declared = lookup_(t.owner, t.table, column);
            if (declared.empty()) continue;
            ColumnClass c = classOf(declared);
            if (found.kind == TypeClass::None) found = c;
            else if (found.kind != c.kind || found.length != c.length) return {TypeClass::Mixed, 0};
        }
        return found;
    }

    // A text literal or a bind variable standing alone at `i`: not part of a longer expression.
    bool aloneLiteral(size_t i) const
    {
        if (i >= r_.toks.size() || (r_.toks[i].kind != TokenKind::String && r_.toks[i].kind != TokenKind::Bind)) return false;
        for (const char* op : {"||", "+", "-", "*", "/"})
            if (r_.isSym(i + 1, op) || (i > 0 && r_.isSym(i - 1, op))) return false;
        return true;
    }

    void convert(size_t i, ColumnClass c)
    {
        WTok& t = r_.toks[i];
        switch (c.kind) {
        case TypeClass::Date: t.out = "TO_DATE(" + t.out + ")"; break;
        case TypeClass::Timestamp: t.out = "TO_TIMESTAMP(" + t.out + ")"; break;
        case TypeClass::Number: t.out = "TO_NUMBER(" + t.out + ")"; break;
        case TypeClass::Char: {
            if (t.kind == TokenKind::Bind) break;
            // blank-padded: trailing blanks do not count, the shorter side is padded
            std::string body = t.out.substr(1, t.out.size() - 2);
            while (!body.empty() && body.back() == ' ') body.pop_back();
            long chars = 0;
            for (char ch : body) chars += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
            if (chars < c.length) body.append(static_cast<size_t>(c.length - chars), ' ');
            if (!body.empty()) t.out = "'" + body + "'";
            break;
        }
        default: break;
        }
    }

    // The column operand ending just before `op` or starting just after it.
    ColumnClass leftColumn(size_t op) const
    {
        if (op >= 3 && r_.isSym(op - 2, ".") && !r_.isSym(op - 4, ".")) return columnAt(op - 3, op);
        if (op >= 1 && !(op >= 2 && r_.isSym(op - 2, "."))) return columnAt(op - 1, op);
        return {};
    }

    ColumnClass rightColumn(size_t op) const
    {
        size_t e = r_.isSym(op + 2, ".") ? op + 4 : op + 2;
        for (const char* sym : {"(", ".", "||", "+", "-", "*", "/"})
            if (r_.isSym(e, sym)) return {};
        return columnAt(op + 1, e);
    }

    void comparison(size_t op)
    {
        if (aloneLiteral(op + 1) && !(op >= 1 && r_.isSym(op - 1, ")"))) convert(op + 1, leftColumn(op));
        else if (op >= 1 && aloneLiteral(op - 1)) convert(op - 1, rightColumn(op));
    }

    void between(size_t at)
    {
        size_t col = r_.isWord(at - 1, "NOT") ? at - 1 : at;
        ColumnClass c = leftColumn(col);
        if (c.kind == TypeClass::None || c.kind == TypeClass::Mixed) return;
        if (aloneLiteral(at + 1)) convert(at + 1, c);
        if (r_.isWord(at + 2, "AND") && aloneLiteral(at + 3)) convert(at + 3, c);
    }

    void inList(size_t at)
    {
        size_t col = r_.isWord(at - 1, "NOT") ? at - 1 : at;
        ColumnClass c = leftColumn(col);
        if (c.kind == TypeClass::None || c.kind == TypeClass::Mixed) return;
        size_t close = r_.closeParen(at + 1);
        for (auto [b, e] : splitTopLevel(r_, at + 2, close, ","))
            if (e == b + 1 && (r_.toks[b].kind == TokenKind::String || r_.toks[b].kind == TokenKind::Bind)) convert(b, c);
    }

    // TO_DATE(date_column, ...): the date becomes text in the session's format first.
    void toDateOfDate(size_t arg)
    {
        size_t e = r_.isSym(arg + 1, ".") ? arg + 3 : arg + 1;
        if (!(r_.isSym(e, ",") || r_.isSym(e, ")"))) return;
        if (columnAt(arg, e).kind != TypeClass::Date) return;
        r_.toks[arg].out = "TO_CHAR(" + r_.toks[arg].out;
        r_.toks[e - 1].out += ")";
    }

    Rewrite& r_;
    const ColumnTypeLookup& lookup_;
    const std::string& user_;
    std::vector<TableRef> refs_;
};

}  // namespace

void rewriteImplicitConversions(Rewrite& r, const ColumnTypeLookup& lookup, const std::string& currentUser)
{
    if (lookup) ImplicitConversion(r, lookup, currentUser).run();
}

}  // namespace tvx::oracle::sandbox
