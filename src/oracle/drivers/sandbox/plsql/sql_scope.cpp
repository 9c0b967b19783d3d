// What an embedded SQL statement's own names are: the tables (and their aliases) it reads or
// changes, and their columns. In SQL a column wins over a PL/SQL variable of the same name.

#include "oracle/drivers/sandbox/plsql/runtime.h"
#include "oracle/drivers/sandbox/sql/translation_rules.h"

namespace tvx::oracle::sandbox::plsql {

namespace {

bool isName(const Token& t) { return t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName; }

bool isClause(const Token& t)
{
    // the translator's clause words, and LOG ERRORS after a DML statement's table
    return t.kind == TokenKind::Word && (clauseWords().count(t.text) || t.text == "LOG");
}

}  // namespace

SqlScope Engine::sqlScopeOf(const Unit& u, const SqlText& q)
{
    SqlScope scope;
    const auto& t = u.tokens;
    std::vector<std::string> tables;
    // one table reference at k: [owner.]name [[AS] alias]; returns the index after it
    auto reference = [&](size_t k) {
        if (k >= q.end || !isName(t[k]) || isClause(t[k])) return k;
        std::string name = t[k].text;
        scope.qualifiers.insert(name);
        ++k;
        if (k + 1 < q.end && t[k].sym(".") && isName(t[k + 1])) {
            name += "." + t[k + 1].text;
            scope.qualifiers.insert(t[k + 1].text);
            k += 2;
        }
        tables.push_back(name);
        if (k < q.end && t[k].is("AS")) ++k;
        if (k < q.end && isName(t[k]) && !isClause(t[k])) scope.qualifiers.insert(t[k++].text);
        return k;
    };
    // the parentheses open: whether each belongs to EXTRACT(f FROM x) or TRIM(... FROM x)
    std::vector<bool> fromIsArgument;
    for (size_t k = q.begin; k < q.end; ++k) {
        if (k >= q.intoBegin && k < q.intoEnd) continue;  // SELECT ... INTO names PL/SQL's targets
        const Token& w = t[k];
        if (w.sym("(")) fromIsArgument.push_back(k > q.begin && (t[k - 1].is("EXTRACT") || t[k - 1].is("TRIM")));
        else if (w.sym(")") && !fromIsArgument.empty()) fromIsArgument.pop_back();
        if (w.is("FROM") && !fromIsArgument.empty() && fromIsArgument.back()) continue;
        if (w.is("FROM") && !(k > q.begin && t[k - 1].is("DELETE"))) {
            size_t at = k + 1;
            for (;;) {
                at = reference(at);
                if (at < q.end && t[at].sym(",")) ++at;
                else break;
            }
        } else if (w.is("JOIN") || (w.is("UPDATE") && k == q.begin)) {
            reference(k + 1);
        } else if (w.is("INTO") && k == q.begin + 1 && t[q.begin].is("INSERT")) {
            size_t at = k + 2;  // after [owner.]table
            if (at + 1 < q.end && t[at].sym(".")) at += 2;
            if (at < q.end && t[at].sym("(") && !(at + 1 < q.end && (t[at + 1].is("SELECT") || t[at + 1].is("WITH")))) {
                scope.columnListBegin = at;
                while (at < q.end && !t[at].sym(")")) ++at;
                scope.columnListEnd = at;
            }
        } else if (w.is("DELETE") && k == q.begin) {
            reference(k + 1 < q.end && t[k + 1].is("FROM") ? k + 2 : k + 1);
        }
    }
    for (const std::string& table : tables) {
        std::vector<BindVariable> none;
        CursorState cs;
        try {
            openCursor(cs, "SELECT * FROM " + table + " WHERE 1 = 0", none);
        } catch (const OracleError&) {
            continue;  // a view or table the statement itself will report
        } catch (const PlError&) {
            continue;
        }
        for (const std::string& c : cs.columns) scope.columns.insert(c);
        closeCursor(cs);
    }
    return scope;
}

}  // namespace tvx::oracle::sandbox::plsql
