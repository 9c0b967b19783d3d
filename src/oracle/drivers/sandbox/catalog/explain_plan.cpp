// EXPLAIN PLAN from SQLite's query plan, and dbms_xplan.display's formatted plan table.
#include <sqlite3.h>

#include <atomic>
#include <map>

#include "oracle/drivers/sandbox/sandbox_connection.h"
#include "oracle/drivers/sandbox/sandbox_errors.h"

namespace tvx::oracle::sandbox {
namespace {

// One plan table row's operation, options and object name. An empty string is bound as NULL by
// explainPlan's insert.
struct PlanStep {
    std::string operation, options, objectName;
};

// The word starting at `from`, up to the next space or the end, upper-cased. For example, "SCAN
// emp USING INDEX x" from 5 gives "EMP".
std::string word(const std::string& detail, size_t from)
{
    size_t e = detail.find(' ', from);
    return upperAscii(detail.substr(from, e == std::string::npos ? std::string::npos : e - from));
}

// One line of EXPLAIN QUERY PLAN in the plan table's terms.
PlanStep planStep(const std::string& d)
{
    auto has = [&](const char* s) { return d.find(s) != std::string::npos; };
    // The word right after marker `s`, or empty when `s` does not occur.
    auto after = [&](const char* s) {
        size_t p = d.find(s);
        return p == std::string::npos ? std::string() : word(d, p + std::char_traits<char>::length(s));
    };
    // SQLite's plan line for a FROM-less or constant select becomes Oracle's FAST DUAL.
    if (d == "SCAN CONSTANT ROW") return {"FAST DUAL", "", ""};
    // SCAN lines are full passes. "SCAN emp USING INDEX emp_ix" gives INDEX FULL SCAN on EMP_IX,
    // and a plain "SCAN emp" gives TABLE ACCESS FULL on EMP.
    if (d.rfind("SCAN ", 0) == 0) {
        if (has(" USING COVERING INDEX ")) return {"INDEX", "FAST FULL SCAN", after(" USING COVERING INDEX ")};
        if (has(" USING INDEX ")) return {"INDEX", "FULL SCAN", after(" USING INDEX ")};
        return {"TABLE ACCESS", "FULL", word(d, 5)};
    }
    // SEARCH lines are keyed lookups. A rowid or primary key search becomes TABLE ACCESS BY INDEX
    // ROWID, and an automatic index becomes HASH JOIN on the searched table.
    if (d.rfind("SEARCH ", 0) == 0) {
        if (has("PRIMARY KEY")) return {"TABLE ACCESS", "BY INDEX ROWID", word(d, 7)};
        if (has(" USING COVERING INDEX ")) return {"INDEX", "RANGE SCAN", after(" USING COVERING INDEX ")};
        if (has(" USING AUTOMATIC")) return {"HASH JOIN", "", word(d, 7)};
        if (has(" USING INDEX ")) return {"INDEX", "RANGE SCAN", after(" USING INDEX ")};
        return {"TABLE ACCESS", "BY ROWID", word(d, 7)};
    }
    // Temporary B-tree lines become the SORT kinds.
    if (has("FOR ORDER BY")) return {"SORT", "ORDER BY", ""};
    if (has("FOR GROUP BY")) return {"SORT", "GROUP BY", ""};
    if (has("FOR DISTINCT")) return {"SORT", "UNIQUE", ""};
    if (has("COMPOUND QUERY")) return {"UNION-ALL", "", ""};
    if (has("SUBQUERY")) return {"FILTER", "", ""};
    if (d.rfind("CO-ROUTINE", 0) == 0 || d.rfind("MATERIALIZE", 0) == 0) return {"VIEW", "", ""};
    // Any other line passes through upper-cased as the operation, with no options or object.
    return {upperAscii(d), "", ""};
}

}  // namespace

// Parses EXPLAIN PLAN [SET STATEMENT_ID = 'text'] [INTO [schema.]plan_table] FOR statement. It
// prepares the inner statement and runs EXPLAIN QUERY PLAN over its SQLite translation. It then
// writes a root row plus one row per plan line into temp.PLAN_TABLE under a new PLAN_ID. Nothing
// of the inner statement is executed.
StatementResult SandboxConnection::explainPlan(PreparedSql& p, std::vector<BindVariable>& binds)
{
    const auto& t = p.tokens.tokens;
    // Token 0 is EXPLAIN.
    size_t i = 1;
    auto at = [&](size_t k) { return charOffset(p.text, t[std::min(k, t.size() - 1)].begin); };
    if (!t[i].is("PLAN")) throw OracleError::ora(905, "missing keyword", at(i));
    ++i;
    std::string statementId;
    bool hasId = false;
    if (t[i].is("SET")) {
        if (!t[i + 1].is("STATEMENT_ID") || !t[i + 2].sym("=") || t[i + 3].kind != TokenKind::String)
            throw OracleError::ora(905, "missing keyword", at(i + 1));
        statementId = t[i + 3].text;
        hasId = true;
        i += 4;
    }
    if (t[i].is("INTO")) {
        ++i;
        // A schema before PLAN_TABLE is skipped, not checked.
        if (t[i + 1].sym(".")) i += 2;
        if (!t[i].is("PLAN_TABLE")) throw OracleError::ora(3001, "unimplemented feature: the sandbox explains only INTO plan_table", at(i));
        ++i;
    }
    if (!t[i].is("FOR")) throw OracleError::ora(905, "missing keyword", at(i));
    // The inner statement runs from the token after FOR to the end of the text.
    std::string inner = p.text.substr(t[i + 1].begin);
    size_t base = t[i + 1].begin;
    std::shared_ptr<PreparedSql> q;
    try {
        q = prepare(inner);
    } catch (const OracleError& e) {
        // The inner statement's error offsets count from its own start. Adding its character
        // offset makes them point into the whole statement, and -1 (no position) stays -1.
        throw OracleError(e.code(), e.message(), e.offset() >= 0 ? e.offset() + charOffset(p.text, base) : -1);
    }
    if (q->kind.action != Action::Query && q->kind.action != Action::Dml)
        throw OracleError::ora(905, "missing keyword", at(i + 1));
    std::string eqp = "EXPLAIN QUERY PLAN " + q->translation.sql;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, eqp.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        throw errorFor(SQLITE_ERROR, *q);
    }
    struct Row {
        int id, parent;
        std::string detail;
    };
    std::vector<Row> eqpRows;
    // EXPLAIN QUERY PLAN returns id, parent, an unused column and the detail text, so detail is
    // column 3.
    while (sqlite3_step(st) == SQLITE_ROW)
        eqpRows.push_back({sqlite3_column_int(st, 0), sqlite3_column_int(st, 1),
                           reinterpret_cast<const char*>(sqlite3_column_text(st, 3))});
    sqlite3_finalize(st);
    (void)binds;

    // Process-wide and increasing, so each EXPLAIN gets a PLAN_ID above all earlier ones;
    // refreshXplan relies on that by taking the maximum.
    static std::atomic<int> planIds{1};
    int planId = planIds++;
    beginIfNeeded();
    // Function codes 3, 5 and 9 name the DML root; every other code, including queries, gets
    // SELECT STATEMENT.
    std::string root = q->kind.functionCode == 3 ? "INSERT STATEMENT" : q->kind.functionCode == 5 ? "UPDATE STATEMENT"
                     : q->kind.functionCode == 9 ? "DELETE STATEMENT" : "SELECT STATEMENT";
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db_,
                       "INSERT INTO temp.PLAN_TABLE(STATEMENT_ID, PLAN_ID, TIMESTAMP, OPERATION, OPTIONS, OBJECT_OWNER, "
                       "OBJECT_NAME, OBJECT_TYPE, OPTIMIZER, ID, PARENT_ID, DEPTH, POSITION) "
                       "VALUES (?1, ?2, datetime('now','localtime'), ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
                       -1, &ins, nullptr);
    // Reset and clear_bindings leave each unbound column NULL. STATEMENT_ID is bound only with SET
    // STATEMENT_ID, owner and object only when the step names an object, OPTIMIZER only on the
    // root, and PARENT_ID on every row but the root.
    auto insert = [&](const PlanStep& s, int id, int parent, int depth, int position) {
        sqlite3_reset(ins);
        sqlite3_clear_bindings(ins);
        if (hasId) sqlite3_bind_text(ins, 1, statementId.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(ins, 2, planId);
        sqlite3_bind_text(ins, 3, s.operation.c_str(), -1, SQLITE_TRANSIENT);
        if (!s.options.empty()) sqlite3_bind_text(ins, 4, s.options.c_str(), -1, SQLITE_TRANSIENT);
        if (!s.objectName.empty()) {
            sqlite3_bind_text(ins, 5, ctx_.user.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 6, s.objectName.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 7, s.operation == "INDEX" ? "INDEX" : "TABLE", -1, SQLITE_STATIC);
        }
        if (id == 0) sqlite3_bind_text(ins, 8, "ALL_ROWS", -1, SQLITE_STATIC);
        sqlite3_bind_int(ins, 9, id);
        if (id > 0) sqlite3_bind_int(ins, 10, parent);
        sqlite3_bind_int(ins, 11, depth);
        sqlite3_bind_int(ins, 12, position);
        sqlite3_step(ins);
    };
    // The root is ID 0 at depth 0; every plan line hangs below it.
    insert({root, "", ""}, 0, 0, 0, 0);
    // A parent's lookup needs it to come before its children in eqpRows; a line whose parent is
    // not found hangs under the root at depth 1.
    std::map<int, std::pair<int, int>> ids;  // eqp id -> plan id, depth
    int next = 1;
    // Per parent ID, the count of children so far, giving each child its 1-based POSITION.
    std::map<int, int> positions;
    // For example, lines (2, parent 0, "SCAN a") and (5, parent 2, "SEARCH b ...") become ID 1
    // (parent 0, depth 1, position 1) and ID 2 (parent 1, depth 2, position 1).
    for (const Row& r : eqpRows) {
        auto parent = ids.find(r.parent);
        int parentId = parent == ids.end() ? 0 : parent->second.first;
        int depth = parent == ids.end() ? 1 : parent->second.second + 1;
        ids[r.id] = {next, depth};
        insert(planStep(r.detail), next, parentId, depth, ++positions[parentId]);
        ++next;
    }
    sqlite3_finalize(ins);
    StatementResult res;
    res.functionCode = 27;
    return res;
}

// Rebuilds temp.SBX_XPLAN as the text lines of one plan from PLAN_TABLE: the highest PLAN_ID
// overall, or, when a statement id was given, the highest among that id's rows.
void SandboxConnection::refreshXplan(const Translation& t)
{
    exec("DELETE FROM temp.SBX_XPLAN");
    std::string where = t.hasXplanStatementId ? "STATEMENT_ID = ?1" : "PLAN_ID = (SELECT max(PLAN_ID) FROM temp.PLAN_TABLE)";
    if (t.hasXplanStatementId)
        where += " AND PLAN_ID = (SELECT max(PLAN_ID) FROM temp.PLAN_TABLE WHERE STATEMENT_ID = ?1)";
    std::string sql = "SELECT ID, DEPTH, OPERATION, OPTIONS, OBJECT_NAME FROM temp.PLAN_TABLE WHERE " + where + " ORDER BY ID";
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
    if (t.hasXplanStatementId) sqlite3_bind_text(st, 1, t.xplanStatementId.c_str(), -1, SQLITE_TRANSIENT);
    struct Line {
        std::string id, operation, name;
    };
    std::vector<Line> lines;
    // Column widths start at the header widths and grow to the longest value.
    size_t opWidth = std::string("Operation").size(), nameWidth = std::string("Name").size();
    auto text = [&](int col) {
        const unsigned char* v = sqlite3_column_text(st, col);
        return v ? std::string(reinterpret_cast<const char*>(v)) : std::string();
    };
    while (sqlite3_step(st) == SQLITE_ROW) {
        Line l;
        l.id = std::to_string(sqlite3_column_int(st, 0));
        // Depth gives the indent. A depth-1 TABLE ACCESS with options FULL becomes " TABLE ACCESS
        // FULL".
        std::string op = std::string(static_cast<size_t>(sqlite3_column_int(st, 1)), ' ') + text(2);
        if (std::string options = text(3); !options.empty()) {
            op += ' ';
            op += options;
        }
        l.operation = op;
        l.name = text(4);
        opWidth = std::max(opWidth, l.operation.size());
        nameWidth = std::max(nameWidth, l.name.size());
        lines.push_back(std::move(l));
    }
    sqlite3_finalize(st);
    std::vector<std::string> out;
    // No matching rows give a single error line instead of a table.
    if (lines.empty()) {
        out = {"Error: cannot fetch last explain plan from PLAN_TABLE"};
    } else {
        // pad fills on the right and never truncates; padLeft right-aligns the ID in 3 characters.
        auto pad = [](std::string s, size_t w) { s.resize(std::max(w, s.size()), ' '); return s; };
        auto padLeft = [](std::string s, size_t w) { return std::string(w > s.size() ? w - s.size() : 0, ' ') + s; };
        // The width is "| " (2) + ID (3) + " | " (3) + operation + " | " (3) + name + " |" (2).
        std::string rule(2 + 3 + 3 + opWidth + 3 + nameWidth + 2, '-');  // as long as a row
        out.push_back("Plan hash value: " + std::to_string(std::hash<std::string>{}(lines.size() > 1 ? lines[1].operation + lines[1].name : "") % 4294967295u));
        out.push_back("");
        out.push_back(rule);
        out.push_back("| Id  | " + pad("Operation", opWidth) + " | " + pad("Name", nameWidth) + " |");
        out.push_back(rule);
        for (const Line& l : lines) out.push_back("| " + padLeft(l.id, 3) + " | " + pad(l.operation, opWidth) + " | " + pad(l.name, nameWidth) + " |");
        out.push_back(rule);
    }
    // The same handle is reused for the inserts; each line is bound after a reset.
    sqlite3_prepare_v2(db_, "INSERT INTO temp.SBX_XPLAN VALUES (?1)", -1, &st, nullptr);
    for (const std::string& l : out) {
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, l.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
    }
    sqlite3_finalize(st);
}

}  // namespace tvx::oracle::sandbox
