// The outer select list: each expression gets the label Oracle heads its column with (the text
// as written, upper-cased, blanks gone), and items that surely give text are marked so.
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

// The items of the outer select list as [begin, end) ranges.
std::vector<std::pair<size_t, size_t>> selectItems(const Rewrite& r)
{
    std::vector<std::pair<size_t, size_t>> items;
    size_t sel = findTopLevel(r, 0, r.toks.size(), {"SELECT"});
    if (sel == r.toks.size()) return items;
    size_t i = sel + 1;
    if (r.isWord(i, "DISTINCT") || r.isWord(i, "UNIQUE") || r.isWord(i, "ALL")) ++i;
    size_t end = findTopLevel(r, i, r.toks.size(), {"FROM", "INTO", "UNION", "MINUS", "INTERSECT", "EXCEPT"});
    for (auto [b, e] : splitTopLevel(r, i, end, ","))
        if (e > b) items.emplace_back(b, e);
    return items;
}

// INTERVAL '1' DAY, ... DAY TO SECOND: the last word is the interval's field, not an alias.
bool endsIntervalQualifier(const Rewrite& r, size_t b, size_t e)
{
    static const std::set<std::string> fields = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
    if (e - b < 2 || r.toks[e - 1].kind != TokenKind::Word || !fields.count(r.toks[e - 1].key)) return false;
    return r.isWord(e - 2, "TO") || (e - b >= 3 && r.toks[e - 2].kind == TokenKind::String && r.isWord(e - 3, "INTERVAL"));
}

bool hasAlias(const Rewrite& r, size_t e)
{
    const WTok& last = r.toks[e - 1];
    if (!(last.kind == TokenKind::QuotedName || (last.kind == TokenKind::Word && !isClauseWord(last.key)))) return false;
    const WTok& prev = r.toks[e - 2];
    if (prev.kind == TokenKind::Word && prev.key == "AS") return true;
    bool prevIsOperand = prev.kind != TokenKind::Symbol || prev.key == ")";
    // NULL and the END of a CASE end an operand although they are keywords
    bool keywordOperand = prev.kind == TokenKind::Word && (prev.key == "NULL" || prev.key == "END");
    return prevIsOperand && (keywordOperand || !(prev.kind == TokenKind::Word && isClauseWord(prev.key)));
}

// a qualified column: a.b, a.b.c, a.*
bool isQualifiedName(const Rewrite& r, size_t b, size_t e)
{
    for (size_t k = b; k < e; ++k) {
        bool even = (k - b) % 2 == 0;
        if (even && !(r.isName(k) || r.isSym(k, "*"))) return false;
        if (!even && !r.isSym(k, ".")) return false;
    }
    return (e - b) % 2 == 1;
}

bool needsLabel(const Rewrite& r, size_t b, size_t e)
{
    const WTok& first = r.toks[b];
    if (e - b == 1) {
        if (r.isSym(b, "*") || first.kind == TokenKind::QuotedName) return false;
        if (first.kind == TokenKind::Word)
            return pseudoFunctions().count(first.key) > 0 || first.key == "ROWNUM" || first.key == "LEVEL" ||
                   first.key == "CONNECT_BY_ISLEAF" || first.key == "CONNECT_BY_ISCYCLE";
        return true;
    }
    // the field ending an interval literal or expression is no alias
    if (endsIntervalQualifier(r, b, e)) return true;
    if (hasAlias(r, e)) return false;
    if (isQualifiedName(r, b, e)) return r.isWord(e - 1, "NEXTVAL") || r.isWord(e - 1, "CURRVAL");
    return true;
}

bool givesText(const Rewrite& r, size_t b, size_t e, bool& star)
{
    static const std::set<std::string> textFunctions = {"TO_CHAR", "SUBSTR",  "LPAD", "RPAD",   "UPPER",  "LOWER", "TRIM",
                                                        "LTRIM",   "RTRIM",   "REPLACE", "INITCAP", "CHR", "CONCAT"};
    bool text = r.toks[b].kind == TokenKind::Word && textFunctions.count(r.toks[b].key) && r.isSym(b + 1, "(");
    int depth = 0;
    for (size_t k = b; k < e; ++k) {
        if (r.isSym(k, "(")) ++depth;
        else if (r.isSym(k, ")")) --depth;
        else if (depth == 0 && r.isSym(k, "||")) text = true;
        if (r.isSym(k, "*") && (k == b || r.isSym(k - 1, "."))) star = true;
    }
    return text;
}

std::string label(const Rewrite& r, size_t b, size_t e, const std::string& text)
{
    // seq.NEXTVAL is headed NEXTVAL, as a qualified column is headed by its name
    if ((r.isWord(e - 1, "NEXTVAL") || r.isWord(e - 1, "CURRVAL")) && isQualifiedName(r, b, e)) return r.toks[e - 1].key;
    std::string out;
    for (size_t k = r.toks[b].origin; k < r.toks[e - 1].originEnd; ++k) {
        char c = text[k];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"') continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        out += c;
    }
    return out;
}

}  // namespace

void labelSelectList(Rewrite& r, const std::string& text, std::vector<bool>& textColumns)
{
    if (r.toks.empty() || !(r.isWord(0, "SELECT") || r.isWord(0, "WITH"))) return;
    std::vector<std::pair<size_t, size_t>> items = selectItems(r);
    bool star = false;
    for (auto [b, e] : items) textColumns.push_back(givesText(r, b, e, star));
    if (star) textColumns.clear();
    // insert from the back so earlier indexes stay valid
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        auto [b, e] = *it;
        if (!needsLabel(r, b, e)) continue;
        size_t o = r.toks[e - 1].originEnd;
        WTok as{TokenKind::Word, "AS", "AS", o, o}, name{TokenKind::QuotedName, "", "\"" + label(r, b, e, text) + "\"", o, o};
        r.toks.insert(r.toks.begin() + static_cast<long>(e), {as, name});
    }
}

}  // namespace tvx::oracle::sandbox
