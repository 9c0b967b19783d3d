#include "oracle/drivers/sandbox/catalog/column_types.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "oracle/drivers/sandbox/catalog/catalog.h"
#include "oracle/drivers/sandbox/catalog/constraint_catalog.h"
#include "oracle/drivers/sandbox/functions/decimal_rounding.h"
#include "oracle/drivers/sandbox/sql/sql_lexer.h"

namespace tvx::oracle::sandbox {
namespace {

struct DeclaredType {
    std::string name;
    std::vector<long> args;
};

DeclaredType parseDeclared(const std::string& declared)
{
    DeclaredType t;
    std::string u = upperAscii(declared);
    size_t i = 0;
    while (i < u.size() && (std::isalnum(static_cast<unsigned char>(u[i])) || u[i] == '_')) t.name += u[i++];
    size_t open = u.find('(', i);
    if (open == std::string::npos) return t;
    for (size_t k = open + 1; k < u.size() && u[k] != ')';) {
        char* end = nullptr;
        long v = std::strtol(u.c_str() + k, &end, 10);
        if (end == u.c_str() + k) {
            ++k;
            continue;
        }
        t.args.push_back(v);
        k = static_cast<size_t>(end - u.c_str());
    }
    return t;
}

std::string triggerName(const char* kind, const std::string& table) { return std::string("SBX$") + kind + "$" + table; }

// c[from] OR ... OR c[to - 1] as a balanced tree: SQLite refuses an expression 1000 deep, and a
// table may have 1000 columns.
std::string anyOf(const std::vector<std::string>& c, size_t from, size_t to)
{
    if (to - from == 1) return c[from];
    size_t mid = from + (to - from) / 2;
    return "(" + anyOf(c, from, mid) + " OR " + anyOf(c, mid, to) + ")";
}

const char* const kIsoDate = "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'";

}  // namespace

ValueFix valueFixFor(const std::string& declaredType, const std::string& column)
{
    DeclaredType t = parseDeclared(declaredType);
    std::string c = quoteSqlName(column);
    std::string n = "NEW." + c;
    bool decimal = t.name == "NUMBER" || t.name == "NUMERIC" || t.name == "DECIMAL";
    bool integer = t.name == "INTEGER" || t.name == "INT" || t.name == "SMALLINT";
    if ((decimal && !t.args.empty()) || integer) {
        long scale = decimal && t.args.size() > 1 ? t.args[1] : 0;
        std::string when = "(typeof(" + n + ") = 'real' AND " + n + " <> " + roundedDecimalSql(n, scale) + ")";
        std::string r = roundedDecimalSql(c, scale);
        // the row's other values (NULL, integers) stay as they are
        std::string real = "CASE WHEN typeof(" + c + ") <> 'real' THEN " + c;
        if (scale > 0) return {when, real + " ELSE " + r + " END"};
        return {when, real + " WHEN abs(" + c + ") < 9e18 THEN CAST(" + r + " AS INTEGER) ELSE " + r + " END"};
    }
    // NUMBER and FLOAT are decimal: a computed value keeps its decimal digits, not the binary
    // remainder of the arithmetic (0.1 * 3 is kept as 0.3, and equals 0.3 afterwards)
    if (decimal || t.name == "FLOAT")
        return {"(typeof(" + n + ") = 'real' AND " + n + " <> " + decimalFormSql(n) + ")",
                "CASE WHEN typeof(" + c + ") <> 'real' THEN " + c + " ELSE " + decimalFormSql(c) + " END"};
    if (t.name == "CHAR" || t.name == "NCHAR") {
        std::string len = std::to_string(t.args.empty() ? 1 : t.args[0]);
        return {"(typeof(" + n + ") = 'text' AND length(" + n + ") < " + len + ")",
                "CASE WHEN length(" + c + ") < " + len + " THEN " + c + " || printf('%.*c', " + len + " - length(" + c +
                    "), ' ') ELSE " + c + " END"};
    }
    // a DATE keeps no fraction and no time zone (SYSTIMESTAMP stored in a DATE)
    if (t.name == "DATE")
        return {"(typeof(" + n + ") = 'text' AND (" + n + " NOT GLOB " + kIsoDate + " OR length(" + n + ") > 19))",
                "CASE WHEN " + c + " GLOB " + kIsoDate + " AND length(" + c + ") <= 19 THEN " + c + " ELSE TO_DATE(" + c + ") END"};
    if (t.name == "TIMESTAMP") {
        // every value with the digits of its fraction, rounded to the column's precision; WITH
        // TIME ZONE keeps the zone, and a value without one is in the session's
        std::string precision = std::to_string(t.args.empty() ? 6 : std::min(t.args[0], 9L));
        std::string upper = upperAscii(declaredType);
        bool zone = upper.find("ZONE") != std::string::npos, local = upper.find("LOCAL") != std::string::npos;
        auto fix = [&](const std::string& v) {
            if (zone && !local) return "SBX_TIMESTAMP_TZ(" + v + ", " + precision + ")";
            return "SBX_TIMESTAMP(" + (local ? "SBX_LOCAL_TIME(" + v + ")" : v) + ", " + precision + ")";
        };
        // bytes compared: a WITH TIME ZONE column's own collation finds a time equal to its zoned form
        return {"(typeof(" + n + ") = 'text' AND " + n + " <> " + fix(n) + " COLLATE BINARY)", fix(c)};
    }
    return {};
}

void dropTypeTriggers(sqlite3* db, const std::string& owner, const std::string& table)
{
    for (const char* kind : {"TYPES_I", "TYPES_U"})
        execOrThrow(db, "DROP TRIGGER IF EXISTS " + quoteSqlName(owner) + "." + quoteSqlName(triggerName(kind, table)));
}

void refreshTypeTriggers(sqlite3* db, const std::string& owner, const std::string& table)
{
    dropTypeTriggers(db, owner, table);
    std::vector<std::string> when;
    std::string set, columns;
    sqlite3_stmt* st = nullptr;
    // a column GENERATED ALWAYS holds its sequence's integers, and an UPDATE of it is refused
    std::string q = "SELECT name, type FROM pragma_table_info(" + quoteSqlText(table) + ", " + quoteSqlText(owner) +
                    ") WHERE name NOT IN (SELECT column_name FROM main.sbx_identity WHERE owner = " + quoteSqlText(owner) +
                    " AND table_name = " + quoteSqlText(table) + " AND generation_type = 'ALWAYS')";
    if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const unsigned char* type = sqlite3_column_text(st, 1);
            ValueFix fix = valueFixFor(type ? reinterpret_cast<const char*>(type) : "", name);
            if (fix.when.empty()) continue;
            when.push_back(fix.when);
            set += (set.empty() ? "" : ", ") + quoteSqlName(name) + " = " + fix.set;
            columns += (columns.empty() ? "" : ", ") + quoteSqlName(name);
        }
    }
    sqlite3_finalize(st);
    if (when.empty()) return;
    std::string t = quoteSqlName(table);
    std::string body = " WHEN " + anyOf(when, 0, when.size()) + " BEGIN UPDATE " + t + " SET " + set + " WHERE rowid = NEW.rowid; END";
    execOrThrow(db, "CREATE TRIGGER " + quoteSqlName(owner) + "." + quoteSqlName(triggerName("TYPES_I", table)) +
                        " AFTER INSERT ON " + t + body);
    execOrThrow(db, "CREATE TRIGGER " + quoteSqlName(owner) + "." + quoteSqlName(triggerName("TYPES_U", table)) +
                        " AFTER UPDATE OF " + columns + " ON " + t + body);
}

}  // namespace tvx::oracle::sandbox
