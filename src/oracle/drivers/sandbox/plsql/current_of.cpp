// SELECT ... FOR UPDATE cursors and UPDATE / DELETE ... WHERE CURRENT OF: the cursor's rows are
// read whole at OPEN (as Oracle locks them all then), each with the rowid of its row in the table
// being updated, and CURRENT OF stands for the rowid of the row last fetched.
#include <sqlite3.h>

#include "oracle/drivers/sandbox/plsql/runtime.h"

namespace tvx::oracle::sandbox::plsql {

namespace {

bool clauseEnd(const Token& t)
{
    return t.kind == TokenKind::End || t.is("WHERE") || t.is("GROUP") || t.is("ORDER") || t.is("FOR") ||
           t.is("CONNECT") || t.is("START") || t.is("HAVING") || t.is("UNION") || t.is("MINUS") || t.is("INTERSECT");
}

// The query with the rowid of the row to update added as its last column, or empty when no one
// table can be named: a join locked without FOR UPDATE OF alias.column.
std::string withRowid(const std::string& sql)
{
    TokenList list = tokenize(sql);
    const std::vector<Token>& t = list.tokens;
    size_t from = 0, forAt = 0;
    int depth = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].sym("(")) ++depth;
        else if (t[i].sym(")")) --depth;
        else if (depth == 0 && t[i].is("FROM") && !from) from = i;
        else if (depth == 0 && t[i].is("FOR") && i + 1 < t.size() && t[i + 1].is("UPDATE")) forAt = i;
    }
    if (!from || !forAt) return {};
    std::string qualifier;
    if (forAt + 5 < t.size() && t[forAt + 2].is("OF") && t[forAt + 4].sym(".")) qualifier = sql.substr(t[forAt + 3].begin, t[forAt + 3].end - t[forAt + 3].begin);
    if (qualifier.empty()) {
        // one table: its alias, else its name
        size_t i = from + 1, last = from + 1;
        while (i + 2 < t.size() && t[i + 1].sym(".")) i += 2;
        last = i;
        if (i + 1 < t.size() && !clauseEnd(t[i + 1]) && !t[i + 1].sym(",") && !t[i + 1].is("JOIN") && !t[i + 1].sym("("))
            last = ++i;
        if (i + 1 < t.size() && !clauseEnd(t[i + 1])) return {};
        qualifier = sql.substr(t[last].begin, t[last].end - t[last].begin);
    }
    return sql.substr(0, t[from].begin) + ", " + qualifier + ".ROWID " + sql.substr(t[from].begin);
}

}  // namespace

void holdForUpdate(Engine& e, CursorState& c, const std::string& sql, std::vector<BindVariable>& binds)
{
    std::string rowidSql = withRowid(sql);
    if (rowidSql.empty()) {
        e.openQuery(c, sql, binds);
        c.forUpdate = true;
        return;
    }
    e.openQuery(c, rowidSql, binds);
    auto held = std::make_shared<HeldRows>();
    std::vector<PlValue> row;
    try {
        while (e.fetchRow(c, row)) {
            held->rowids.push_back(row.back().isNull() ? -1 : row.back().asInteger());
            row.pop_back();
            held->rows.push_back(std::move(row));
        }
    } catch (...) {
        e.closeCursor(c);
        throw;
    }
    e.connection().closeCursor(c.cursor);
    c.columns.pop_back();
    c.kinds.pop_back();
    held->transaction = e.transactionEnds_;
    c.held = std::move(held);
    c.forUpdate = true;
    c.fetchedAny = false;
    c.lastFound = false;
    c.rowCount = 0;
}

// After COMMIT or ROLLBACK the rows are no longer locked: ORA-01002.
bool fetchHeld(Engine& e, CursorState& c, std::vector<PlValue>& row)
{
    HeldRows& h = *c.held;
    if (h.transaction != e.transactionEnds_) e.raise(1002, "fetch out of sequence");
    c.fetchedAny = true;
    if (h.next >= h.rows.size()) {
        c.lastFound = false;
        return false;
    }
    row = h.rows[h.next];
    h.current = h.rowids[h.next++];
    c.lastFound = true;
    c.rowCount++;
    return true;
}

// WHERE CURRENT OF cursor: the rowid of the row it last fetched.
PlValue currentRowid(Engine& e, const std::string& cursorName)
{
    Entry* en = e.lookup(cursorName);
    CursorState* c = nullptr;
    if (en && en->kind == Entry::Kind::Cursor) c = en->cursor.get();
    else if (en && en->kind == Entry::Kind::Var && en->var.value.kind() == PlValue::Kind::Cursor) c = en->var.value.cur();
    if (!c) e.raise(6550, "PLS-00201: identifier '" + cursorName + "' must be declared");
    if (!c->open) e.raise(1001, "invalid cursor");
    if (!c->forUpdate) e.raise(6550, "PLS-00404: cursor '" + cursorName + "' must be declared with FOR UPDATE to use with CURRENT OF");
    if (!c->held) e.raise(1410, "invalid ROWID");
    if (!c->lastFound) e.raise(1403, "no data found");
    return PlValue::integer(c->held->current);
}

}  // namespace tvx::oracle::sandbox::plsql
