#include "oracle/drivers/sandbox/catalog/constraint_catalog.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

#include "oracle/drivers/sandbox/catalog/catalog.h"
#include "oracle/oracle_error.h"

namespace tvx::oracle::sandbox {
namespace {

constexpr char kSep = '\x1f';  // between the names of a column list kept in one text

const char* const kConstraintCatalog = R"(
CREATE TABLE IF NOT EXISTS main.sbx_constraints(owner TEXT, constraint_name TEXT, constraint_type TEXT,
  table_name TEXT, search_condition TEXT, r_table TEXT, r_columns TEXT, r_constraint_name TEXT, delete_rule TEXT,
  status TEXT, generated INTEGER, index_name TEXT, own_index INTEGER, deferral TEXT, PRIMARY KEY(owner, constraint_name));
CREATE TABLE IF NOT EXISTS main.sbx_cons_columns(owner TEXT, constraint_name TEXT, table_name TEXT,
  column_name TEXT, position INTEGER);
CREATE INDEX IF NOT EXISTS main.sbx_cons_columns_name ON sbx_cons_columns(owner, constraint_name);
CREATE TABLE IF NOT EXISTS main.sbx_identity(owner TEXT, table_name TEXT, column_name TEXT, sequence_name TEXT,
  generation_type TEXT, on_null TEXT);
)";

std::string nameOf(const Token& t) { return t.text; }

bool isName(const Token& t) { return t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName; }

size_t matching(const std::vector<Token>& toks, size_t open)
{
    int depth = 0;
    for (size_t k = open; k < toks.size(); ++k) {
        if (toks[k].sym("(")) ++depth;
        else if (toks[k].sym(")") && --depth == 0) return k;
    }
    return toks.size() - 1;
}

// (a, b, c) at `i`: the names, with `i` moved past the closing parenthesis.
std::vector<std::string> nameList(const std::vector<Token>& toks, size_t& i)
{
    std::vector<std::string> names;
    if (!toks[i].sym("(")) return names;
    size_t close = matching(toks, i);
    for (size_t k = i + 1; k < close; ++k)
        if (isName(toks[k])) names.push_back(nameOf(toks[k]));
    i = close + 1;
    return names;
}

// ENABLE, DISABLE, USING INDEX ... after a constraint.
void skipState(const std::vector<Token>& toks, size_t& i, ConstraintDef& c)
{
    for (;;) {
        const Token& t = toks[i];
        if (t.is("ENABLE") || t.is("VALIDATE") || t.is("NOVALIDATE") || t.is("RELY") || t.is("NORELY")) {
            ++i;
        } else if (t.is("DEFERRABLE")) {
            if (c.deferral.empty()) c.deferral = "IMMEDIATE";
            ++i;
        } else if (t.is("DISABLE")) {
            c.enabled = false;
            ++i;
        } else if (t.is("NOT") && toks[i + 1].is("DEFERRABLE")) {
            if (c.deferral == "DEFERRED")
                throw OracleError::ora(2447, "cannot defer a constraint that is not deferrable");
            c.deferral.clear();
            i += 2;
        } else if (t.is("INITIALLY") && (toks[i + 1].is("IMMEDIATE") || toks[i + 1].is("DEFERRED"))) {
            c.deferral = toks[i + 1].text;  // INITIALLY DEFERRED makes it deferrable
            i += 2;
        } else if (t.is("USING") && toks[i + 1].is("INDEX")) {
            i += 2;
            if (toks[i].sym("(")) i = matching(toks, i) + 1;
            else if (isName(toks[i]) && !toks[i].is("ENABLE") && !toks[i].is("DISABLE") && !toks[i].is("TABLESPACE"))
                ++i;
        } else if ((t.is("TABLESPACE") || t.is("PCTFREE") || t.is("INITRANS") || t.is("MAXTRANS")) &&
                   toks[i + 1].kind != TokenKind::End) {
            i += 2;
        } else if (t.is("STORAGE") && toks[i + 1].sym("(")) {
            i = matching(toks, i + 1) + 1;
        } else {
            return;
        }
    }
}

std::string joined(const std::vector<std::string>& names)
{
    std::string s;
    for (const std::string& n : names) {
        if (!s.empty()) s += kSep;
        s += n;
    }
    return s;
}

std::vector<std::string> split(const std::string& s)
{
    std::vector<std::string> names;
    if (s.empty()) return names;
    size_t pos = 0;
    for (size_t sep; (sep = s.find(kSep, pos)) != std::string::npos; pos = sep + 1) names.push_back(s.substr(pos, sep - pos));
    names.push_back(s.substr(pos));
    return names;
}

std::string columnText(sqlite3_stmt* st, int i)
{
    const unsigned char* t = sqlite3_column_text(st, i);
    return t ? reinterpret_cast<const char*>(t) : "";
}

struct Stmt {
    sqlite3_stmt* st = nullptr;
    Stmt(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            throw OracleError::ora(600, std::string("internal error code, arguments: [sandbox], [") + sqlite3_errmsg(db) + "]");
    }
    ~Stmt() { sqlite3_finalize(st); }
    Stmt& bind(int i, const std::string& v)
    {
        sqlite3_bind_text(st, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    bool row() { return sqlite3_step(st) == SQLITE_ROW; }
    std::string text(int i) { return columnText(st, i); }
};

std::vector<std::string> constraintColumns(sqlite3* db, const std::string& owner, const std::string& name)
{
    Stmt s(db, "SELECT column_name FROM main.sbx_cons_columns WHERE owner = ?1 AND constraint_name = ?2 ORDER BY position");
    s.bind(1, owner).bind(2, name);
    std::vector<std::string> cols;
    while (s.row()) cols.push_back(s.text(0));
    return cols;
}

const char* const kSelectConstraint =
    "SELECT constraint_name, constraint_type, search_condition, r_table, r_columns, delete_rule, status, generated, "
    "table_name, deferral FROM main.sbx_constraints ";

ConstraintDef readConstraint(sqlite3* db, Stmt& s, const std::string& owner)
{
    ConstraintDef c;
    c.name = s.text(0);
    c.type = s.text(1).empty() ? 'C' : s.text(1)[0];
    c.condition = s.text(2);
    c.refTable = s.text(3);
    c.refColumns = split(s.text(4));
    c.deleteRule = s.text(5);
    c.enabled = s.text(6) == "ENABLED";
    c.generated = s.text(7) == "1";
    c.deferral = s.text(9);
    c.columns = constraintColumns(db, owner, c.name);
    return c;
}

}  // namespace

std::string quoteSqlName(const std::string& s)
{
    std::string q = "\"";
    for (char c : s) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

std::string quoteSqlText(const std::string& s)
{
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += '\'';
        q += c;
    }
    return q + "'";
}

std::optional<ConstraintDef> parseConstraint(const std::string& text, const std::vector<Token>& toks, size_t& i,
                                             const std::string& column)
{
    size_t start = i;
    ConstraintDef c;
    if (toks[i].is("CONSTRAINT") && isName(toks[i + 1])) {
        c.name = nameOf(toks[i + 1]);
        i += 2;
    }
    const Token& t = toks[i];
    if (t.is("PRIMARY") && toks[i + 1].is("KEY")) {
        c.type = 'P';
        i += 2;
        c.columns = toks[i].sym("(") ? nameList(toks, i) : std::vector<std::string>{column};
    } else if (t.is("UNIQUE")) {
        c.type = 'U';
        ++i;
        c.columns = toks[i].sym("(") ? nameList(toks, i) : std::vector<std::string>{column};
    } else if (t.is("CHECK") && toks[i + 1].sym("(")) {
        c.type = 'C';
        size_t close = matching(toks, i + 1);
        c.condition = text.substr(toks[i + 2].begin, toks[close].begin - toks[i + 2].begin);
        while (!c.condition.empty() && (c.condition.back() == ' ' || c.condition.back() == '\n')) c.condition.pop_back();
        if (!column.empty()) c.columns = {column};
        i = close + 1;
    } else if (t.is("NOT") && toks[i + 1].is("NULL") && !column.empty()) {
        c.type = 'C';
        c.columns = {column};
        c.condition = quoteSqlName(column) + " IS NOT NULL";
        i += 2;
    } else if ((t.is("FOREIGN") && toks[i + 1].is("KEY")) || (t.is("REFERENCES") && !column.empty())) {
        c.type = 'R';
        if (t.is("FOREIGN")) {
            i += 2;
            c.columns = nameList(toks, i);
        } else {
            c.columns = {column};
        }
        if (!toks[i].is("REFERENCES")) {
            i = start;
            return std::nullopt;
        }
        ++i;
        if (isName(toks[i])) c.refTable = nameOf(toks[i++]);
        if (toks[i].sym(".") && isName(toks[i + 1])) {
            c.refTable = nameOf(toks[i + 1]);
            i += 2;
        }
        c.refColumns = nameList(toks, i);
        if (toks[i].is("ON") && toks[i + 1].is("DELETE")) {
            if (toks[i + 2].is("CASCADE")) {
                c.deleteRule = "CASCADE";
                i += 3;
            } else if (toks[i + 2].is("SET") && toks[i + 3].is("NULL")) {
                c.deleteRule = "SET NULL";
                i += 4;
            }
        }
    } else {
        i = start;
        return std::nullopt;
    }
    skipState(toks, i, c);
    return c;
}

std::vector<ConstraintDef> constraintsOfCreate(const std::string& text, const std::vector<Token>& toks, size_t open,
                                               size_t close)
{
    std::vector<ConstraintDef> out;
    size_t i = open + 1;
    while (i < close) {
        size_t end = i;
        for (int depth = 0; end < close && !(depth == 0 && toks[end].sym(",")); ++end) {
            if (toks[end].sym("(")) ++depth;
            else if (toks[end].sym(")")) --depth;
        }
        size_t k = i;
        if (auto c = parseConstraint(text, toks, k, "")) {
            out.push_back(*c);
        } else if (isName(toks[i])) {
            std::string column = nameOf(toks[i]);
            for (k = i + 1; k < end;) {
                if (auto cc = parseConstraint(text, toks, k, column)) out.push_back(*cc);
                else if (toks[k].sym("(")) k = matching(toks, k) + 1;
                else ++k;
            }
        }
        i = end + 1;
    }
    return out;
}

void createConstraintCatalog(sqlite3* db)
{
    execOrThrow(db, kConstraintCatalog);
    // a sandbox made before constraints could be deferrable
    Stmt has(db, "SELECT 1 FROM pragma_table_info('sbx_constraints', 'main') WHERE name = 'deferral'");
    if (!has.row()) execOrThrow(db, "ALTER TABLE main.sbx_constraints ADD COLUMN deferral TEXT");
}

std::vector<std::pair<std::string, std::string>> constraintViews()
{
    return {
        {"CONSTRAINTS",
         "SELECT owner AS OWNER, constraint_name AS CONSTRAINT_NAME, constraint_type AS CONSTRAINT_TYPE, "
         "table_name AS TABLE_NAME, search_condition AS SEARCH_CONDITION, "
         "CASE WHEN r_constraint_name IS NOT NULL THEN owner END AS R_OWNER, r_constraint_name AS R_CONSTRAINT_NAME, "
         "CASE WHEN constraint_type = 'R' THEN delete_rule END AS DELETE_RULE, status AS STATUS, "
         "CASE WHEN deferral IS NULL THEN 'NOT DEFERRABLE' ELSE 'DEFERRABLE' END AS \"DEFERRABLE\", "
         "COALESCE(deferral, 'IMMEDIATE') AS \"DEFERRED\", "
         "CASE status WHEN 'ENABLED' THEN 'VALIDATED' ELSE 'NOT VALIDATED' END AS VALIDATED, "
         "CASE generated WHEN 1 THEN 'GENERATED NAME' ELSE 'USER NAME' END AS GENERATED, index_name AS INDEX_NAME "
         "FROM main.sbx_constraints"},
        {"CONS_COLUMNS",
         "SELECT owner AS OWNER, constraint_name AS CONSTRAINT_NAME, table_name AS TABLE_NAME, "
         "column_name AS COLUMN_NAME, position AS POSITION FROM main.sbx_cons_columns"},
    };
}

void recordConstraint(sqlite3* db, const std::string& owner, const std::string& table, ConstraintDef& c)
{
    if (c.name.empty()) {
        Stmt n(db, "SELECT COALESCE(MAX(CAST(substr(constraint_name, 6) AS INTEGER)), 9999) + 1 FROM main.sbx_constraints "
                   "WHERE generated = 1");
        n.row();
        char buf[32];
        std::snprintf(buf, sizeof buf, "SYS_C%07lld", static_cast<long long>(sqlite3_column_int64(n.st, 0)));
        c.name = buf;
        c.generated = true;
    } else if (findConstraint(db, owner, c.name)) {
        throw OracleError::ora(2264, "name already used by an existing constraint");
    }
    std::string rName, indexName;
    if (c.type == 'R') rName = uniqueKeyName(db, owner, c.refTable, c.refColumns);
    if (c.type == 'P' || c.type == 'U') indexName = c.name;
    Stmt s(db, "INSERT INTO main.sbx_constraints (owner, constraint_name, constraint_type, table_name, search_condition, "
               "r_table, r_columns, r_constraint_name, delete_rule, status, generated, index_name, own_index, deferral) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, NULLIF(?8, ''), ?9, ?10, ?11, NULLIF(?12, ''), 0, NULLIF(?13, ''))");
    s.bind(1, owner).bind(2, c.name).bind(3, std::string(1, c.type)).bind(4, table).bind(5, c.condition);
    s.bind(6, c.refTable).bind(7, joined(c.refColumns)).bind(8, rName).bind(9, c.deleteRule);
    s.bind(10, c.enabled ? "ENABLED" : "DISABLED").bind(11, c.generated ? "1" : "0").bind(12, indexName).bind(13, c.deferral);
    s.row();
    for (size_t k = 0; k < c.columns.size(); ++k) {
        Stmt col(db, "INSERT INTO main.sbx_cons_columns VALUES (?1, ?2, ?3, ?4, ?5)");
        col.bind(1, owner).bind(2, c.name).bind(3, table).bind(4, c.columns[k]).bind(5, std::to_string(k + 1));
        col.row();
    }
}

std::optional<ConstraintDef> findConstraint(sqlite3* db, const std::string& owner, const std::string& name,
                                            std::string* table)
{
    Stmt s(db, (std::string(kSelectConstraint) + "WHERE owner = ?1 AND constraint_name = ?2").c_str());
    s.bind(1, owner).bind(2, name);
    if (!s.row()) return std::nullopt;
    if (table) *table = s.text(8);
    return readConstraint(db, s, owner);
}

std::vector<ConstraintDef> constraintsOf(sqlite3* db, const std::string& owner, const std::string& table)
{
    Stmt s(db, (std::string(kSelectConstraint) + "WHERE owner = ?1 AND table_name = ?2 ORDER BY rowid").c_str());
    s.bind(1, owner).bind(2, table);
    std::vector<ConstraintDef> out;
    while (s.row()) out.push_back(readConstraint(db, s, owner));
    return out;
}

std::vector<std::pair<std::string, ConstraintDef>> referencesTo(sqlite3* db, const std::string& owner,
                                                                const std::string& table)
{
    Stmt s(db, (std::string(kSelectConstraint) + "WHERE owner = ?1 AND r_table = ?2 AND constraint_type = 'R'").c_str());
    s.bind(1, owner).bind(2, table);
    std::vector<std::pair<std::string, ConstraintDef>> out;
    while (s.row()) {
        std::string child = s.text(8);
        out.emplace_back(child, readConstraint(db, s, owner));
    }
    return out;
}

void setConstraintState(sqlite3* db, const std::string& owner, const std::string& name, bool enabled)
{
    Stmt s(db, "UPDATE main.sbx_constraints SET status = ?3 WHERE owner = ?1 AND constraint_name = ?2");
    s.bind(1, owner).bind(2, name).bind(3, enabled ? "ENABLED" : "DISABLED");
    s.row();
}

void renameConstraint(sqlite3* db, const std::string& owner, const std::string& from, const std::string& to)
{
    for (const char* sql : {"UPDATE main.sbx_constraints SET constraint_name = ?3, generated = 0 WHERE owner = ?1 AND "
                            "constraint_name = ?2",
                            "UPDATE main.sbx_cons_columns SET constraint_name = ?3 WHERE owner = ?1 AND constraint_name = ?2",
                            "UPDATE main.sbx_constraints SET r_constraint_name = ?3 WHERE owner = ?1 AND "
                            "r_constraint_name = ?2"}) {
        Stmt s(db, sql);
        s.bind(1, owner).bind(2, from).bind(3, to);
        s.row();
    }
}

void setConstraintIndex(sqlite3* db, const std::string& owner, const std::string& name, const std::string& index, bool own)
{
    Stmt s(db, "UPDATE main.sbx_constraints SET index_name = ?3, own_index = ?4 WHERE owner = ?1 AND constraint_name = ?2");
    s.bind(1, owner).bind(2, name).bind(3, index).bind(4, own ? "1" : "0");
    s.row();
}

std::pair<std::string, bool> constraintIndex(sqlite3* db, const std::string& owner, const std::string& name)
{
    Stmt s(db, "SELECT index_name, own_index FROM main.sbx_constraints WHERE owner = ?1 AND constraint_name = ?2");
    s.bind(1, owner).bind(2, name);
    if (!s.row()) return {};
    return {s.text(0), s.text(1) == "1"};
}

void forgetConstraint(sqlite3* db, const std::string& owner, const std::string& name)
{
    for (const char* sql : {"DELETE FROM main.sbx_constraints WHERE owner = ?1 AND constraint_name = ?2",
                            "DELETE FROM main.sbx_cons_columns WHERE owner = ?1 AND constraint_name = ?2"}) {
        Stmt s(db, sql);
        s.bind(1, owner).bind(2, name);
        s.row();
    }
}

void forgetTableConstraints(sqlite3* db, const std::string& owner, const std::string& table)
{
    for (const char* sql : {"DELETE FROM main.sbx_constraints WHERE owner = ?1 AND table_name = ?2",
                            "DELETE FROM main.sbx_cons_columns WHERE owner = ?1 AND table_name = ?2"}) {
        Stmt s(db, sql);
        s.bind(1, owner).bind(2, table);
        s.row();
    }
}

std::string uniqueKeyName(sqlite3* db, const std::string& owner, const std::string& table,
                          const std::vector<std::string>& columns)
{
    for (const ConstraintDef& c : constraintsOf(db, owner, table))
        if ((c.type == 'P' && columns.empty()) || ((c.type == 'P' || c.type == 'U') && c.columns == columns)) return c.name;
    if (columns.empty()) return {};
    Stmt s(db, "SELECT il.name, ii.name FROM pragma_index_list(?1, ?2) il, pragma_index_info(il.name, ?2) ii "
               "WHERE il.\"unique\" ORDER BY il.name, ii.seqno");
    s.bind(1, table).bind(2, owner);
    std::string current, found;
    std::vector<std::string> cols;
    auto check = [&] {
        if (!current.empty() && found.empty() && cols == columns) found = current;
    };
    while (s.row()) {
        if (s.text(0) != current) {
            check();
            current = s.text(0);
            cols.clear();
        }
        cols.push_back(s.text(1));
    }
    check();
    return found.rfind("sqlite_autoindex", 0) == 0 ? std::string() : found;
}

}  // namespace tvx::oracle::sandbox
