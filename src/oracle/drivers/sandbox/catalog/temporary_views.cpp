// Views over global temporary tables. SQLite lets a view read only its own database, and the
// session's rows of a temporary table live in TEMP: the view kept in the schema reads the
// table's empty definition (the dictionary and DESCRIBE see it), and each session gets a TEMP
// view of the same query over its own rows, which statements naming the view are pointed at.
#include <sqlite3.h>

#include "oracle/drivers/sandbox/catalog/catalog.h"
#include "oracle/drivers/sandbox/catalog/constraint_catalog.h"
#include "oracle/drivers/sandbox/catalog/temporary_tables.h"
#include "oracle/drivers/sandbox/sandbox_connection.h"

namespace tvx::oracle::sandbox {
namespace {

std::string copyName(const std::string& owner, const std::string& view) { return owner + "." + view; }

// The byte ranges of `sql`'s "temp"."OWNER.TABLE" names and the tables' owners and names.
struct TempReference {
    size_t begin, end;
    std::string owner, table;
};

std::vector<TempReference> tempReferences(const std::string& sql)
{
    std::vector<TempReference> out;
    TokenList list = tokenize(sql);
    const std::vector<Token>& t = list.tokens;
    for (size_t k = 0; k + 2 < t.size(); ++k) {
        bool temp = (t[k].kind == TokenKind::QuotedName || t[k].kind == TokenKind::Word) && upperAscii(t[k].text) == "TEMP";
        if (!temp || !t[k + 1].sym(".") || t[k + 2].kind != TokenKind::QuotedName) continue;
        size_t dot = t[k + 2].text.find('.');
        if (dot == std::string::npos) continue;
        out.push_back({t[k].begin, t[k + 2].end, t[k + 2].text.substr(0, dot), t[k + 2].text.substr(dot + 1)});
    }
    return out;
}

// The view's query translated as a TEMP view reads it: the schema's own objects named with it.
std::string tempViewSql(SandboxConnection& c, const PreparedSql& p, const std::string& owner, const std::string& view)
{
    const std::vector<Token>& t = p.tokens.tokens;
    size_t as = p.kind.nameToken + 1;
    for (int depth = 0; as < t.size() && !(depth == 0 && t[as].is("AS")); ++as) depth += t[as].sym("(") ? 1 : t[as].sym(")") ? -1 : 0;
    if (as + 1 >= t.size()) return {};
    size_t nameEnd = t[p.kind.nameToken + 1].sym(".") ? p.kind.nameToken + 2 : p.kind.nameToken;
    std::string columns;
    for (size_t k = nameEnd + 1; k < as; ++k)
        columns += t[k].kind == TokenKind::QuotedName ? quoteSqlName(t[k].text) : t[k].kind == TokenKind::Word ? upperAscii(t[k].text) : t[k].text;
    SynonymMap names = c.synonymMap();
    sqlite3_stmt* st = nullptr;
    std::string q = "SELECT name FROM " + quoteSqlName(owner) + ".sqlite_master WHERE type IN ('table', 'view')";
    if (sqlite3_prepare_v2(c.db(), q.c_str(), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string n = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            auto it = names.find(n);
            if (it == names.end() || it->second.isPublic) names[n] = SynonymTarget{owner, n, false, false};
        }
    sqlite3_finalize(st);
    TranslateOptions opt;
    opt.currentUser = owner;
    opt.labelColumns = false;
    opt.synonyms = &names;
    std::string select;
    try {
        select = translateSql(p.text, t, as + 1, t.size() - 1, opt).sql;
    } catch (const TranslationError&) {
        return {};
    }
    return "CREATE TEMP VIEW " + quoteSqlName(copyName(owner, view)) + " " + columns + " AS " + select;
}

}  // namespace

bool createViewOverTemporaryTables(SandboxConnection& c, const PreparedSql& p)
{
    const std::vector<Token>& t = p.tokens.tokens;
    size_t i = p.kind.nameToken;
    std::string owner = c.user(), view = t[i].text;
    if (i + 2 < t.size() && t[i + 1].sym(".")) owner = view, view = t[i + 2].text;
    forgetTemporaryView(c.db(), owner, view);
    c.markNamesChanged();
    const std::string& sql = p.translation.sql;
    std::vector<TempReference> refs = tempReferences(sql);
    if (refs.empty()) return false;
    std::string kept;
    size_t pos = 0;
    for (const TempReference& r : refs) {
        if (r.owner != owner) return false;  // another schema's: SQLite cannot read it from this one
        kept += sql.substr(pos, r.begin - pos) + quoteSqlName(r.table);
        pos = r.end;
    }
    std::string temp = tempViewSql(c, p, owner, view);
    if (temp.empty()) return false;
    c.exec(kept + sql.substr(pos));
    c.exec("INSERT OR REPLACE INTO main.sbx_temporary_views VALUES (" + quoteSqlText(owner) + ", " + quoteSqlText(view) + ", " +
           quoteSqlText(temp) + ")");
    c.markNamesChanged();
    return true;
}

void forgetTemporaryView(sqlite3* db, const std::string& owner, const std::string& view)
{
    execOrThrow(db, "DELETE FROM main.sbx_temporary_views WHERE owner = " + quoteSqlText(owner) + " AND view_name = " + quoteSqlText(view));
    execOrThrow(db, "DROP VIEW IF EXISTS temp." + quoteSqlName(copyName(owner, view)));
}

void mapTemporaryViews(sqlite3* db, const std::string& user, SynonymMap& names)
{
    std::vector<std::array<std::string, 3>> views;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT owner, view_name, temp_sql FROM main.sbx_temporary_views", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            views.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                             reinterpret_cast<const char*>(sqlite3_column_text(st, 2))});
    sqlite3_finalize(st);
    for (const auto& [owner, view, sql] : views) {
        std::string copy = copyName(owner, view);
        sqlite3_exec(db, ("DROP VIEW IF EXISTS temp." + quoteSqlName(copy)).c_str(), nullptr, nullptr, nullptr);
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) continue;  // what it reads is gone
        SynonymTarget target{"temp", copy, false, false};
        names[owner + "." + view] = target;
        if (owner == user) names[view] = target;
    }
}

}  // namespace tvx::oracle::sandbox
