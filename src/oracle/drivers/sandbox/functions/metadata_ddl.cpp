#include "oracle/drivers/sandbox/functions/metadata_ddl.h"

#include <sqlite3.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "oracle/drivers/sandbox/functions/sql_function_values.h"
#include "oracle/drivers/sandbox/functions/sql_functions.h"
#include "oracle/drivers/sandbox/session_context.h"

namespace tvx::oracle::sandbox {
namespace {

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// The rows of a query on the session's own database, each as texts ('' for NULL).
std::vector<std::vector<std::string>> rowsOf(sqlite3* db, const char* sql, const std::vector<std::string>& binds)
{
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return rows;
    for (size_t i = 0; i < binds.size(); ++i) sqlite3_bind_text(st, static_cast<int>(i + 1), binds[i].c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const unsigned char* v = sqlite3_column_text(st, c);
            row.emplace_back(v ? reinterpret_cast<const char*>(v) : "");
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return rows;
}

// A column's type as GET_DDL writes it: NUMBER(6,0), VARCHAR2(20), TIMESTAMP (6) WITH TIME ZONE, INTERVAL DAY (3) TO SECOND (2).
std::string typeText(const std::string& name, const std::string& length, const std::string& precision, const std::string& scale)
{
    if (name == "NUMBER") return precision.empty() ? name : "NUMBER(" + precision + "," + (scale.empty() ? "0" : scale) + ")";
    if (name == "VARCHAR2" || name == "CHAR" || name == "NVARCHAR2" || name == "NCHAR" || name == "RAW" || name == "VARCHAR")
        return name + "(" + length + ")";
    if (name.rfind("TIMESTAMP", 0) == 0)
        return "TIMESTAMP (" + (scale.empty() || scale == "-1" ? std::string("6") : scale) + ")" + name.substr(name.find(')') + 1);
    std::string out;
    for (char ch : name) out += ch == '(' ? std::string(" (") : std::string(1, ch);
    return out;
}

std::string columnsOf(const std::vector<std::vector<std::string>>& keyColumns)
{
    std::string out;
    for (const auto& k : keyColumns) out += (out.empty() ? "" : ", ") + quoted(k[0]);
    return "(" + out + ")";
}

struct Table {
    sqlite3* db;
    std::string owner, name;
};

std::vector<std::vector<std::string>> keyColumns(const Table& t, const std::string& constraint)
{
    return rowsOf(t.db, "SELECT column_name FROM main.sbx_cons_columns WHERE owner = ?1 AND constraint_name = ?2 ORDER BY position",
                  {t.owner, constraint});
}

// One constraint written after the columns; c: name, type, condition, r_constraint_name,
// delete_rule, status, generated.
std::string outOfLine(const Table& t, const std::vector<std::string>& c)
{
    std::string text = c[6] == "1" ? "" : "CONSTRAINT " + quoted(c[0]) + " ";
    std::string state = c[5] == "DISABLED" ? " DISABLE" : " ENABLE";
    if (c[1] == "C") return text + "CHECK (" + c[2] + ")" + state;
    if (c[1] == "P" || c[1] == "U")
        return text + (c[1] == "P" ? "PRIMARY KEY " : "UNIQUE ") + columnsOf(keyColumns(t, c[0])) + "\n  USING INDEX " + state;
    auto parent = rowsOf(t.db, "SELECT table_name FROM main.sbx_constraints WHERE owner = ?1 AND constraint_name = ?2", {t.owner, c[3]});
    std::string out = text + "FOREIGN KEY " + columnsOf(keyColumns(t, c[0])) + "\n\t  REFERENCES " + quoted(t.owner) + "." +
                      quoted(parent.empty() ? "" : parent[0][0]) + " " + columnsOf(keyColumns(t, c[3]));
    if (c[4] == "CASCADE") out += " ON DELETE CASCADE";
    if (c[4] == "SET NULL") out += " ON DELETE SET NULL";
    return out + state;
}

std::string tableDdl(const Table& t)
{
    auto cols = rowsOf(t.db,
                       "SELECT name, SBX_TYPE_NAME(type), SBX_TYPE_LENGTH(type), SBX_TYPE_PRECISION(type), SBX_TYPE_SCALE(type), "
                       "dflt_value FROM pragma_table_info(?1, ?2) ORDER BY cid",
                       {t.name, t.owner});
    if (cols.empty()) return {};
    auto cons = rowsOf(t.db,
                       "SELECT constraint_name, constraint_type, search_condition, r_constraint_name, delete_rule, status, generated "
                       "FROM main.sbx_constraints WHERE owner = ?1 AND table_name = ?2 "
                       "ORDER BY instr('CUPR', constraint_type), rowid",
                       {t.owner, t.name});
    std::map<std::string, std::string> notNull;  // column: its NOT NULL as written after it
    std::vector<std::string> after;
    for (const auto& c : cons) {
        auto key = keyColumns(t, c[0]);
        if (c[1] == "C" && key.size() == 1 && c[2] == quoted(key[0][0]) + " IS NOT NULL")
            notNull[key[0][0]] = (c[6] == "1" ? "" : " CONSTRAINT " + quoted(c[0])) + " NOT NULL" + (c[5] == "DISABLED" ? " DISABLE" : " ENABLE");
        else
            after.push_back(outOfLine(t, c));
    }
    std::string ddl = "\n  CREATE TABLE " + quoted(t.owner) + "." + quoted(t.name) + " \n   (";
    for (size_t k = 0; k < cols.size(); ++k) {
        const auto& c = cols[k];
        ddl += (k ? ", \n\t" : "\t") + quoted(c[0]) + " " + typeText(c[1], c[2], c[3], c[4]);
        if (!c[5].empty()) ddl += " DEFAULT " + c[5];
        ddl += notNull[c[0]];
    }
    for (const std::string& a : after) ddl += ", \n\t " + a;
    return ddl + "\n   ) ";
}

void fnGetDdl(sqlite3_context* c, int n, sqlite3_value** a)
{
    auto* ctx = static_cast<SessionContext*>(sqlite3_user_data(c));
    std::string type(textOf(a[0])), name(textOf(a[1])), owner = n > 2 && !isNull(a[2]) ? std::string(textOf(a[2])) : ctx->user;
    if (type != "TABLE")
        return resultError(c, 3001, "unimplemented feature: DBMS_METADATA.GET_DDL of a " + type + " is not supported by the sandbox database");
    sqlite3* db = sqlite3_context_db_handle(c);
    // a table the user may not see is none, as in ALL_TABLES
    bool visible = !rowsOf(db, "SELECT 1 FROM ALL_TABLES WHERE owner = ?1 AND table_name = ?2", {owner, name}).empty();
    std::string ddl = visible ? tableDdl(Table{db, owner, name}) : std::string();
    if (ddl.empty())
        return resultError(c, 31603, "object \"" + name + "\" of type TABLE not found in schema \"" + owner + "\"");
    resultText(c, ddl);
}

}  // namespace

void registerMetadataFunctions(sqlite3* db, SessionContext* context)
{
    static const SqlFunctionDef defs[] = {
        {"DBMS_METADATA.GET_DDL", 2, fnGetDdl, false},
        {"DBMS_METADATA.GET_DDL", 3, fnGetDdl, false},
    };
    registerFunctionTable(db, context, defs, std::size(defs));
}

}  // namespace tvx::oracle::sandbox
