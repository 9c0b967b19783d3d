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

bool nestedTableColumn(Rewrite& r, size_t i, size_t close, const TranslateOptions& options)
{
    if (!options.columnType) return false;
    auto& toks = r.toks;
    std::string alias = toks[i + 2].key, column = toks[i + 4].key, table;
    for (size_t k = 1; k + 1 < i && table.empty(); ++k)
        if (toks[k].kind == TokenKind::Word && toks[k + 1].kind == TokenKind::Word && toks[k + 1].key == alias &&
            (r.isWord(k - 1, "FROM") || r.isWord(k - 1, "JOIN") || r.isSym(k - 1, ",")))
            table = toks[k].key;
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

void tableFunction(Rewrite& r, size_t i, const TranslateOptions& options)
{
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
