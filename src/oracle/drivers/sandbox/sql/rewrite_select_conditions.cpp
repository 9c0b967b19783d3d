// A condition is no value in Oracle's SQL: `SELECT a > b FROM t` fails with ORA-00923 and a
// condition among a call's arguments with ORA-00907, where SQLite would answer 1 or 0. Conditions
// stay where they belong: CASE WHEN, subqueries' WHERE, and the few calls that take one.
#include <set>

#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

bool isConditionOperator(const Rewrite& r, size_t i)
{
    static const std::set<std::string> symbols = {"=", "<", ">", "<=", ">=", "<>", "!=", "^="};
    static const std::set<std::string> words = {"IS", "LIKE", "LIKEC", "LIKE2", "LIKE4", "BETWEEN", "IN", "MEMBER", "SUBMULTISET"};
    const WTok& t = r.toks[i];
    if (t.kind == TokenKind::Symbol) return symbols.count(t.key) > 0;
    return t.kind == TokenKind::Word && words.count(t.key) > 0 && !(i > 0 && r.isSym(i - 1, "."));
}

// Parentheses whose contents are no expression of values: subqueries (checked as blocks of their
// own), windows and orderings, and the calls that take conditions or clauses with these words.
bool skipsParenthesis(const Rewrite& r, size_t open)
{
    if (r.isWord(open + 1, "SELECT") || r.isWord(open + 1, "WITH")) return true;
    if (open == 0 || r.toks[open - 1].kind != TokenKind::Word) return false;
    const std::string& w = r.toks[open - 1].key;
    return w == "OVER" || w == "KEEP" || w == "GROUP" || w == "LNNVL" || w.rfind("JSON", 0) == 0 || w.rfind("XML", 0) == 0;
}

size_t caseEnd(const Rewrite& r, size_t i)
{
    int depth = 0;
    for (; i < r.toks.size(); ++i) {
        if (r.isWord(i, "CASE")) ++depth;
        else if (r.isWord(i, "END") && --depth == 0) return i;
    }
    return i;
}

// Checks the select list that follows the SELECT at `select`.
void checkSelectList(const Rewrite& r, size_t select)
{
    int depth = 0;
    for (size_t i = select + 1; i < r.toks.size(); ++i) {
        if (r.isSym(i, "(")) {
            if (skipsParenthesis(r, i)) i = r.closeParen(i);
            else ++depth;
        } else if (r.isSym(i, ")")) {
            if (--depth < 0) return;
        } else if (r.isWord(i, "CASE")) {
            i = caseEnd(r, i);
        } else if (depth == 0 && (r.isWord(i, "FROM") || r.isWord(i, "INTO") || r.isWord(i, "BULK") ||
                                  r.isWord(i, "UNION") || r.isWord(i, "INTERSECT") || r.isWord(i, "MINUS"))) {
            return;
        } else if (isConditionOperator(r, i)) {
            if (depth == 0) failAt(r, i, 923, "FROM keyword not found where expected");
            failAt(r, i, 907, "missing right parenthesis");
        }
    }
}

}  // namespace

void checkSelectConditions(Rewrite& r)
{
    for (size_t i = 0; i < r.toks.size(); ++i)
        if (r.isWord(i, "SELECT") && !(i > 0 && r.isSym(i - 1, "."))) checkSelectList(r, i);
}

}  // namespace tvx::oracle::sandbox
