// TABLE(f(args)) -> sbx_pipe_N('F', args): the rows of a stored function returning a
// collection, through a table-valued function whose columns are the rows' attributes. The
// arguments stay for the rewrites after this one.
// TABLE(alias.column) of a nested table column: its elements as rows, read from each row of
// the table the alias names (SQLite passes a table-valued function the earlier tables' columns).
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

WTok made(TokenKind kind, const std::string& out, size_t origin, size_t originEnd)
{
    return WTok{kind, kind == TokenKind::Symbol ? out : "", out, origin, originEnd};
}

// The table named before token `before` as `FROM table alias` (or JOIN, or after a comma).
std::string tableOfAlias(const Rewrite& r, const std::string& alias, size_t before)
{
    const auto& toks = r.toks;
    for (size_t k = 1; k + 1 < before; ++k)
        if (toks[k].kind == TokenKind::Word && toks[k + 1].kind == TokenKind::Word && toks[k + 1].key == alias &&
            (r.isWord(k - 1, "FROM") || r.isWord(k - 1, "JOIN") || r.isSym(k - 1, ",")))
            return toks[k].key;
    return {};
}

bool nestedTableColumn(Rewrite& r, size_t i, size_t close, const TranslateOptions& options)
{
    if (!options.columnType) return false;
    auto& toks = r.toks;
    std::string column = toks[i + 4].key, table = tableOfAlias(r, toks[i + 2].key, i);
    std::string type = table.empty() ? "" : options.columnType(options.currentUser, table, column);
    std::string module = type.empty() ? "" : options.tableFunction(type);
    if (module.empty()) return false;
    size_t o = toks[i].origin, oe = toks[close].originEnd;
    std::vector<WTok> with = {made(TokenKind::Word, module, o, oe), made(TokenKind::Symbol, "(", o, oe),
                              made(TokenKind::String, quoteLiteral(type + kColumnRows), o, oe),
                              made(TokenKind::Symbol, ",", o, oe), toks[i + 2], toks[i + 3], toks[i + 4],
                              made(TokenKind::Symbol, ")", o, oe)};
    replaceTokens(r, i, close + 1, with);
    return true;
}

// A name part: a word, or one SQLite reserves (MATCH), quoted by now.
std::string namePart(const Rewrite& r, size_t at)
{
    if (at >= r.toks.size()) return {};
    const WTok& t = r.toks[at];
    if (t.kind == TokenKind::Word) return t.key;
    std::string bare = t.kind == TokenKind::QuotedName && t.out.size() > 2 ? t.out.substr(1, t.out.size() - 2) : "";
    return sqliteOnlyKeywords().count(bare) ? bare : std::string();
}

// The collection type of the operand at k: a constructor t(...), CAST(x AS t), or a nested
// table column alias.column. Empty when it cannot be told.
std::string operandType(Rewrite& r, size_t k, const TranslateOptions& options)
{
    auto& toks = r.toks;
    while (r.isSym(k, "(")) ++k;  // CAST(x AS t) has become (x) by now
    if (r.isWord(k, "CAST") && r.isSym(k + 1, "(")) {
        size_t close = r.closeParen(k + 1);
        if (close < toks.size() && close >= 2 && r.isWord(close - 2, "AS")) return namePart(r, close - 1);
        if (close < toks.size() && close >= 4 && r.isSym(close - 2, ".") && r.isWord(close - 4, "AS"))
            return namePart(r, close - 3) + "." + namePart(r, close - 1);
        return {};
    }
    std::string name = namePart(r, k);
    if (name.empty()) return {};
    if (r.isSym(k + 1, "(")) return name;
    if (!r.isSym(k + 1, ".") || !options.columnType) return {};
    std::string table = tableOfAlias(r, name, k);
    return table.empty() ? std::string() : options.columnType(options.currentUser, table, namePart(r, k + 2));
}

// TABLE(a MULTISET UNION b): the rows of the computed collection, whose type the first operand
// tells; the operator itself is left for the multiset rewrite.
bool multisetTable(Rewrite& r, size_t i, size_t close, const TranslateOptions& options)
{
    bool multiset = false;
    for (size_t k = i + 2, depth = 0; k < close; ++k) {
        if (r.isSym(k, "(")) ++depth;
        else if (r.isSym(k, ")")) --depth;
        else if (depth == 0 && r.isWord(k, "MULTISET")) multiset = true;
    }
    if (!multiset) return false;
    std::string type = operandType(r, i + 2, options);
    std::string module = type.empty() ? "" : options.tableFunction(type);
    if (module.empty()) return false;
    size_t o = r.toks[i].origin, oe = r.toks[i + 1].originEnd;
    std::vector<WTok> with = {made(TokenKind::Word, module, o, oe), made(TokenKind::Symbol, "(", o, oe),
                              made(TokenKind::String, quoteLiteral(type + kColumnRows), o, oe),
                              made(TokenKind::Symbol, ",", o, oe)};
    replaceTokens(r, i, i + 2, with);
    return true;
}

void tableFunction(Rewrite& r, size_t i, const TranslateOptions& options)
{
    if (size_t close = r.closeParen(i + 1); close < r.toks.size() && multisetTable(r, i, close, options)) return;
    size_t k = i + 2;
    std::string name = namePart(r, k);
    if (name.empty()) return;
    while (r.isSym(k + 1, ".") && !namePart(r, k + 2).empty()) {
        name += "." + namePart(r, k + 2);
        k += 2;
    }
    size_t close = r.closeParen(i + 1);
    if (r.isSym(k + 1, ")") && k == i + 4) {
        nestedTableColumn(r, i, close, options);
        return;
    }
    if (!r.isSym(k + 1, "(") || close >= r.toks.size() || r.closeParen(k + 1) + 1 != close) return;
    std::string module = options.tableFunction(name);
    if (module.empty()) return;
    size_t o = r.toks[i].origin, oe = r.toks[k].originEnd;
    std::vector<WTok> with = {made(TokenKind::Word, module, o, oe), made(TokenKind::Symbol, "(", o, oe),
                              made(TokenKind::String, quoteLiteral(name), o, oe)};
    if (!r.isSym(k + 2, ")")) with.push_back(made(TokenKind::Symbol, ",", o, oe));
    r.toks.erase(r.toks.begin() + static_cast<long>(close));
    replaceTokens(r, i, k + 2, with);
}

}  // namespace

void rewriteTableFunctions(Rewrite& r, const TranslateOptions& options)
{
    if (!options.tableFunction) return;
    for (size_t i = 0; i < r.toks.size(); ++i)
        if (r.isWord(i, "TABLE") && r.isSym(i + 1, "(") && !(i > 0 && r.isSym(i - 1, "."))) tableFunction(r, i, options);
}

}  // namespace tvx::oracle::sandbox
