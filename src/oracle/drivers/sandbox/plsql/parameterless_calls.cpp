// A stored function without arguments is called in SQL without parentheses too (f, pkg.f,
// owner.pkg.f), as Oracle allows: a name SQLite finds no column for is tried as such a call.
#include <set>

#include "oracle/drivers/sandbox/plsql.h"
#include "oracle/drivers/sandbox/plsql/runtime.h"

namespace tvx::oracle::sandbox {
namespace {

bool isName(const Token& t) { return t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName; }

std::vector<std::string> dottedParts(const std::string& name)
{
    std::vector<std::string> parts(1);
    for (char ch : name)
        if (ch == '.') parts.emplace_back();
        else parts.back() += ch;
    return parts;
}

// Where the tokens from `i` spell `parts`, not called already nor qualified further.
bool spells(const std::vector<Token>& t, size_t i, const std::vector<std::string>& parts)
{
    if (i > 0 && t[i - 1].sym(".")) return false;
    size_t k = i;
    for (size_t p = 0; p < parts.size(); ++p, k += 2) {
        if (k >= t.size() || !isName(t[k]) || !iequals(t[k].text, parts[p])) return false;
        if (p + 1 < parts.size() && !(k + 1 < t.size() && t[k + 1].sym("."))) return false;
    }
    k -= 1;  // the token after the name
    return k >= t.size() || !(t[k].sym("(") || t[k].sym("."));
}

// A whole item of a select list (its heading is then the name as written, not the call).
bool selectItem(const std::vector<Token>& t, size_t first, size_t after)
{
    if (after < t.size() && !t[after].sym(",") && !t[after].is("FROM")) return false;
    if (first == 0) return false;
    const Token& before = t[first - 1];
    if (!before.sym(",") && !before.is("SELECT") && !before.is("DISTINCT") && !before.is("ALL") && !before.is("UNIQUE"))
        return false;
    static const char* const clauses[] = {"FROM", "WHERE", "BY", "HAVING", "SET", "VALUES", "INTO", "ON", "USING",
                                          "RETURNING", "UNION", "INTERSECT", "MINUS", "WITH"};
    int depth = 0;
    for (size_t k = first; k-- > 0;) {
        if (t[k].sym(")")) ++depth;
        else if (t[k].sym("(") && --depth < 0) return false;
        else if (depth == 0 && t[k].is("SELECT")) return true;
        else if (depth == 0)
            for (const char* c : clauses)
                if (t[k].is(c)) return false;
    }
    return false;
}

}  // namespace

bool callWithoutParentheses(SandboxConnection& c, const std::string& message, std::string& sql)
{
    const std::string prefix = "no such column: ";
    if (message.rfind(prefix, 0) != 0) return false;
    std::vector<std::string> parts = dottedParts(message.substr(prefix.size()));
    if (parts.size() > 3) return false;
    std::vector<Token> t = tokenize(sql).tokens;
    std::vector<size_t> found;
    std::string dotted;
    for (size_t i = 0; i < t.size(); ++i) {
        if (!spells(t, i, parts)) continue;
        found.push_back(i);
        dotted.clear();
        for (size_t p = 0; p < parts.size(); ++p) dotted += (p ? "." : "") + t[i + 2 * p].text;
    }
    if (found.empty()) return false;
    // DBMS_UTILITY.FORMAT_CALL_STACK, DBMS_RANDOM.VALUE ... in a statement: the supplied functions without arguments
    static const std::set<std::string> supplied = {
        "DBMS_UTILITY.FORMAT_CALL_STACK", "DBMS_UTILITY.FORMAT_ERROR_STACK", "DBMS_UTILITY.FORMAT_ERROR_BACKTRACE",
        "DBMS_UTILITY.GET_TIME",          "DBMS_UTILITY.GET_CPU_TIME",       "DBMS_RANDOM.VALUE",
        "DBMS_RANDOM.RANDOM",             "DBMS_RANDOM.NORMAL"};
    if (supplied.count(upperAscii(dotted))) {
        dotted = upperAscii(dotted);
        if (!registerSuppliedFunction(c, dotted)) return false;
    } else {
        try {
            if (!c.plsqlEngine().sqlFunction(dotted)) return false;
        } catch (const plsql::PlError&) {
            return false;  // reported as the name it is
        }
    }
    std::string call = "\"";
    for (char ch : dotted) call += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    call += "\"()";
    for (size_t k = found.size(); k-- > 0;) {
        size_t i = found[k];
        size_t last = i + 2 * (parts.size() - 1);
        std::string heading;
        for (size_t p = 0; p < parts.size() && selectItem(t, i, last + 1); ++p) heading += (p ? "." : "") + t[i + 2 * p].text;
        if (!heading.empty()) heading = " AS \"" + heading + "\"";
        sql.replace(t[i].begin, t[last].end - t[i].begin, call + heading);
    }
    return true;
}

}  // namespace tvx::oracle::sandbox
