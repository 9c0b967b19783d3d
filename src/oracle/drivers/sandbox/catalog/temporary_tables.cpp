#include "oracle/drivers/sandbox/catalog/temporary_tables.h"

#include <sqlite3.h>

#include "oracle/drivers/sandbox/catalog/catalog.h"
#include "oracle/drivers/sandbox/catalog/constraint_catalog.h"
#include "oracle/drivers/sandbox/catalog/schema_text.h"
#include "oracle/drivers/sandbox/sandbox_connection.h"

namespace tvx::oracle::sandbox {
namespace {

std::string copyName(const std::string& owner, const std::string& table) { return owner + "." + table; }

bool isName(const Token& t) { return t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName; }

// `sql` (a CREATE TABLE or CREATE TRIGGER SQLite keeps) made for the TEMP database: the object
// named `copy`, and `table` where it names the table (after ON, UPDATE, INTO, FROM) the copy.
std::string forTemp(const std::string& sql, const std::string& table, const std::string& copy)
{
    TokenList list = tokenize(sql);
    const std::vector<Token>& t = list.tokens;
    size_t kind = 1, name = 2;
    if (name + 2 < t.size() && t[name + 1].sym(".")) name += 2;
    std::string out = "CREATE TEMP " + t[kind].text + " IF NOT EXISTS " + quoteSqlName(t[kind].is("TABLE") ? copy : copy + "." + t[name].text);
    size_t pos = t[name].end;
    for (size_t i = name + 1; i < t.size(); ++i) {
        bool names = isName(t[i]) && t[i].text == table && (t[i - 1].is("ON") || t[i - 1].is("UPDATE") || t[i - 1].is("INTO") || t[i - 1].is("FROM"));
        if (!names) continue;
        out += sql.substr(pos, t[i].begin - pos) + quoteSqlName(copy);
        pos = t[i].end;
    }
    return out + sql.substr(pos);
}

void makeCopy(sqlite3* db, const std::string& owner, const std::string& table)
{
    const std::string copy = copyName(owner, table);
    execOrThrow(db, forTemp(tableSql(db, owner, table), table, copy));
    // the triggers that fix the values' types, and the rows' PL/SQL triggers
    std::vector<std::string> triggers;
    sqlite3_stmt* st = nullptr;
    std::string q = "SELECT sql FROM " + quoteSqlName(owner) + ".sqlite_master WHERE type = 'trigger' AND tbl_name = ?1";
    if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) triggers.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    for (const std::string& sql : triggers) execOrThrow(db, forTemp(sql, table, copy));
}

struct TemporaryTable {
    std::string owner, table;
    bool emptiedAtCommit = false;
};

std::vector<TemporaryTable> temporaryTables(sqlite3* db, const std::string& owner, const std::string& table)
{
    std::vector<TemporaryTable> out;
    sqlite3_stmt* st = nullptr;
    const char* q = "SELECT owner, table_name, duration = 'SYS$TRANSACTION' FROM main.sbx_temporary_tables "
                    "WHERE (?1 IS NULL OR owner = ?1) AND (?2 IS NULL OR table_name = ?2)";
    if (sqlite3_prepare_v2(db, q, -1, &st, nullptr) == SQLITE_OK) {
        if (!owner.empty()) sqlite3_bind_text(st, 1, owner.c_str(), -1, SQLITE_TRANSIENT);
        if (!table.empty()) sqlite3_bind_text(st, 2, table.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            out.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                           reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), sqlite3_column_int(st, 2) != 0});
    }
    sqlite3_finalize(st);
    return out;
}

}  // namespace

void recordTemporaryTable(SandboxConnection& c, const PreparedSql& p)
{
    const std::vector<Token>& t = p.tokens.tokens;
    bool temporary = false;
    for (size_t i = 1; i < p.kind.nameToken; ++i) temporary = temporary || t[i].is("TEMPORARY");
    if (!temporary) return;
    std::string duration = "SYS$TRANSACTION";
    int depth = 0;
    for (size_t i = p.kind.nameToken; i + 3 < t.size(); ++i) {
        if (t[i].sym("(")) ++depth;
        else if (t[i].sym(")")) --depth;
        else if (depth == 0 && t[i].is("ON") && t[i + 1].is("COMMIT") && t[i + 2].is("PRESERVE")) duration = "SYS$SESSION";
    }
    size_t i = p.kind.nameToken;
    std::string owner = c.user(), table = t[i].text;
    if (t[i + 1].sym(".") && isName(t[i + 2])) owner = table, table = t[i + 2].text;
    c.exec("INSERT OR REPLACE INTO main.sbx_temporary_tables VALUES (" + quoteSqlText(owner) + ", " + quoteSqlText(table) + ", " +
           quoteSqlText(duration) + ")");
    c.markNamesChanged();
}

void forgetTemporaryTable(sqlite3* db, const std::string& owner, const std::string& table)
{
    execOrThrow(db, "DELETE FROM main.sbx_temporary_tables WHERE owner = " + quoteSqlText(owner) + " AND table_name = " +
                        quoteSqlText(table));
    execOrThrow(db, "DROP TABLE IF EXISTS temp." + quoteSqlName(copyName(owner, table)));
}

std::string temporaryCopy(sqlite3* db, const std::string& owner, const std::string& table)
{
    if (temporaryTables(db, owner, table).empty()) return "";
    makeCopy(db, owner, table);
    return copyName(owner, table);
}

void mapTemporaryTables(sqlite3* db, const std::string& user, SynonymMap& names, std::vector<std::string>& emptiedAtCommit)
{
    emptiedAtCommit.clear();
    for (const TemporaryTable& g : temporaryTables(db, "", "")) {
        makeCopy(db, g.owner, g.table);
        SynonymTarget target{"temp", copyName(g.owner, g.table), false, false};
        names[g.owner + "." + g.table] = target;
        if (g.owner == user) names[g.table] = target;
        if (g.emptiedAtCommit) emptiedAtCommit.push_back(copyName(g.owner, g.table));
    }
    mapTemporaryViews(db, user, names);
}

void emptyTemporaryTables(sqlite3* db, const std::vector<std::string>& copies)
{
    for (const std::string& copy : copies) sqlite3_exec(db, ("DELETE FROM temp." + quoteSqlName(copy)).c_str(), nullptr, nullptr, nullptr);
}

}  // namespace tvx::oracle::sandbox
