// Running SQL from PL/SQL: the statement's text with PL/SQL names turned into binds, through the
// session's own statement path, and typed values read back.
#include <sqlite3.h>

#include "oracle/drivers/sandbox/plsql/composite_values.h"
#include "oracle/drivers/sandbox/plsql/parser.h"
#include "oracle/drivers/sandbox/plsql/runtime.h"
#include "oracle/drivers/sandbox/plsql/sqlite_values.h"
#include "oracle/drivers/sandbox/sql/query_block.h"

namespace tvx::oracle::sandbox::plsql {

std::vector<BindVariable> Engine::toBinds(const std::vector<PlValue>& values)
{
    std::vector<BindVariable> out;
    std::string f = dateFormat();
    for (size_t k = 0; k < values.size(); ++k) {
        const PlValue& v = values[k];
        BindVariable b;
        b.name = "PLB" + std::to_string(k + 1);
        switch (v.kind()) {
        case PlValue::Kind::Null: b.value = Value::null(); break;
        case PlValue::Kind::Integer: b.value = Value::integer(v.asInteger()); b.type = otInteger; break;
        case PlValue::Kind::Number: b.value = Value::floating(v.asDouble()); b.type = otFloat; break;
        case PlValue::Kind::Text: b.value = Value::text(v.rawText()); break;
        case PlValue::Kind::Date: b.value = Value::date(v.rawText()); b.type = otDate; break;
        case PlValue::Kind::Boolean: raise(6550, "PLS-00382: expression is of wrong type");
        default: {
            if (!isSqlComposite(v)) raise(6550, "PLS-00382: expression is of wrong type");
            if ((v.rec() && v.rec()->atomicNull) || (v.coll() && !v.coll()->initialized)) {
                b.value = Value::null();
                break;
            }
            std::optional<PlValue> key = sqlSortKey(*this, v);
            b.value = Value::text(encodeComposite(v, key ? &*key : nullptr));
            b.type = otObject;
        }
        }
        out.push_back(std::move(b));
    }
    return out;
}

// The PL/SQL variable the name at token k of q stands for: var[.field...], pkg.var or
// label.var, as a path for sqlFor; empty when the name is SQL's own (a column wins over a
// variable, a table or alias over a record). `last` gets the path's last token.
namespace {

// `expr c,` / `expr AS c FROM`: a select list's alias, which names no PL/SQL variable even when
// one is called so.
bool columnAlias(const std::vector<Token>& t, const SqlText& q, size_t k)
{
    if (k <= q.begin) return false;
    const Token& prev = t[k - 1];
    if (prev.is("AS")) return true;
    bool endsOperand = prev.kind == TokenKind::Number || prev.kind == TokenKind::String || prev.sym(")") ||
                       prev.kind == TokenKind::QuotedName || (prev.kind == TokenKind::Word && !isClauseWord(prev.text));
    if (!endsOperand || k + 1 >= q.end) return false;
    const Token& next = t[k + 1];
    return next.sym(",") || next.is("FROM") || next.is("INTO") || next.is("BULK");
}

}  // namespace

std::vector<std::string> Engine::variablePath(const Unit& u, const SqlText& q, size_t k, size_t& last,
                                              std::optional<SqlScope>& scope)
{
    const auto& t = u.tokens;
    const Token& tk = t[k];
    bool qualified = t[k + 1].sym(".") && k + 2 < q.end;
    auto sqlNames = [&]() -> SqlScope& {
        if (!scope) scope = sqlScopeOf(u, q);
        return *scope;
    };
    Entry* en = lookup(tk.text);
    if (en && en->kind == Entry::Kind::Var && en->var.value.kind() != PlValue::Kind::Cursor) {
        if (columnAlias(t, q, k)) return {};
        SqlScope& names = sqlNames();
        if (k >= names.columnListBegin && k < names.columnListEnd) return {};
        if (names.qualifiers.count(tk.text) || (!qualified && names.columns.count(tk.text))) return {};
        std::vector<std::string> path = {tk.text};
        const PlValue* v = &en->var.value;
        while (v->kind() == PlValue::Kind::Record && t[last + 1].sym(".") && last + 2 < q.end) {
            const PlValue* f = v->rec()->field(t[last + 2].text);
            if (!f) break;
            path.push_back(t[last + 2].text);
            last += 2;
            v = f;
        }
        return path;
    }
    if (!en && !qualified) {
        // inside an object type's method, an attribute's bare name is SELF's
        Entry* self = lookup("SELF");
        Record* r = self && self->kind == Entry::Kind::Var ? self->var.value.rec() : nullptr;
        if (!r || r->objectType.empty() || !r->field(tk.text)) return {};
        SqlScope& names = sqlNames();
        if (names.qualifiers.count(tk.text) || names.columns.count(tk.text)) return {};
        return {"SELF", tk.text};
    }
    if (en || !qualified || t[k + 3].sym("(")) return {};
    if (Entry* labelled = lookupQualified(tk.text, t[k + 2].text); labelled && labelled->kind == Entry::Kind::Var) {
        last = k + 2;
        return {"@", tk.text, t[k + 2].text};
    }
    if (PackageState* pkg = package(c_.user(), tk.text, false)) {
        auto it = pkg->scope.names.find(t[k + 2].text);
        if (it != pkg->scope.names.end() && it->second.kind == Entry::Kind::Var) {
            last = k + 2;
            return {"", tk.text, t[k + 2].text};
        }
    }
    return {};
}

// The text of q with the names of PL/SQL variables as binds; `binds` gets their values.
std::string Engine::sqlFor(const Unit& u, const SqlText& q, std::vector<BindVariable>& binds, const void* cacheKey)
{
    const Unit::BuiltSql& b = builtSql(u, q, cacheKey);
    binds = toBinds(pathValues(b));
    addHostBinds(b, binds);
    return b.text;
}

const Unit::BuiltSql& Engine::builtSql(const Unit& u, const SqlText& q, const void* cacheKey)
{
    const void* key = cacheKey ? cacheKey : &q;
    auto cached = u.sqlCache.find(key);
    if (cached == u.sqlCache.end()) {
        Unit::BuiltSql built;
        std::optional<SqlScope> scope;
        const auto& t = u.tokens;
        size_t pos = t[q.begin].begin;
        for (size_t k = q.begin; k < q.end; ++k) {
            if (k == q.intoBegin && q.intoEnd > q.intoBegin) {
                built.text += u.text.substr(pos, t[k].begin - pos);
                k = q.intoEnd - 1;
                pos = t[q.intoEnd].begin;
                continue;
            }
            const Token& tk = t[k];
            bool afterDot = k > q.begin && t[k - 1].sym(".");
            std::vector<std::string> path;
            size_t last = k;
            if (tk.kind == TokenKind::Bind) {
                TriggerRow* tr = frame().trigger;
                if (tr && (tk.text == tr->newName || tk.text == tr->oldName) && t[k + 1].sym(".") && k + 2 < q.end) {
                    path = {":" + tk.text, t[k + 2].text};
                    last = k + 2;
                } else {
                    built.hostBinds.push_back(tk.text);
                    continue;
                }
            } else if (tk.is("CURRENT") && k > q.begin && t[k - 1].is("WHERE") && t[k + 1].is("OF") && k + 2 < q.end) {
                // WHERE CURRENT OF cursor: the row it fetched last
                built.text += u.text.substr(pos, tk.begin - pos);
                built.paths.push_back({"%", t[k + 2].text});
                built.text += "ROWID = :PLB" + std::to_string(built.paths.size());
                pos = t[k + 2].end;
                k += 2;
                continue;
            } else if (std::vector<std::vector<std::string>> fields; tk.is("VALUES") && recordValuesAt(u, q, k + 1, fields, last)) {
                // INSERT ... VALUES record, VALUES coll(i): the record's fields, in order
                built.text += u.text.substr(pos, tk.begin - pos) + "VALUES (";
                for (size_t f = 0; f < fields.size(); ++f) {
                    built.paths.push_back(fields[f]);
                    built.text += (f ? ", :PLB" : ":PLB") + std::to_string(built.paths.size());
                }
                built.text += ")";
                pos = t[last].end;
                k = last;
                continue;
            } else if (std::vector<std::vector<std::string>> fields; tk.is("SET") && k + 3 < q.end && t[k + 1].is("ROW") &&
                       t[k + 2].sym("=") && recordValuesAt(u, q, k + 3, fields, last)) {
                // UPDATE t SET ROW = record: every column from the field of its name
                built.text += u.text.substr(pos, tk.begin - pos) + "SET ";
                for (size_t f = 0; f < fields.size(); ++f) {
                    built.paths.push_back(fields[f]);
                    built.text += (f ? ", \"" : "\"") + fields[f].back() + "\" = :PLB" + std::to_string(built.paths.size());
                }
                pos = t[last].end;
                k = last;
                continue;
            } else if (std::string coll; !afterDot && collectionTableAt(u, k, q.end, coll, last)) {
                built.text += u.text.substr(pos, tk.begin - pos);
                std::string bind = ":PLB" + std::to_string(built.paths.size() + 1);
                if (coll.empty()) {
                    built.paths.push_back({"#=", std::to_string(built.collections.size())});
                    try {
                        built.collections.push_back(parseExpression(u, k + 2, last));
                    } catch (const ParseError& e) {
                        raise(6550, e.text);
                    }
                    PlValue sample = eval(*built.collections.back());
                    built.text += collectionTableSql(sample.coll(), bind);
                } else {
                    built.paths.push_back({"#", coll});
                    built.text += collectionTableSql(coll, bind);
                }
                pos = t[last].end;
                k = last;
                continue;
            } else if ((tk.kind == TokenKind::Word || tk.kind == TokenKind::QuotedName) && !afterDot && t[k + 1].sym("(") &&
                       k + 3 < q.end && t[k + 3].sym(")") &&
                       (t[k + 2].kind == TokenKind::Word || t[k + 2].kind == TokenKind::Number)) {
                // coll(i), coll(3): an element of a PL/SQL collection
                Entry* en = lookup(tk.text);
                if (en && en->kind == Entry::Kind::Var && en->var.value.kind() == PlValue::Kind::Collection) {
                    path = {tk.text, "(", t[k + 2].text};
                    last = k + 3;
                    // coll(i).field[.field]: a field of a record element
                    while (last + 2 < q.end && t[last + 1].sym(".") && t[last + 2].kind == TokenKind::Word) {
                        path.push_back(t[last + 2].text);
                        last += 2;
                    }
                }
            } else if ((tk.kind == TokenKind::Word || tk.kind == TokenKind::QuotedName) && !afterDot && !t[k + 1].sym("(") &&
                       !t[k + 1].sym("=>")) {
                path = variablePath(u, q, k, last, scope);
                // ORA_SYSEVENT and the other event attributes of a trigger on DDL events
                if (path.empty() && tk.kind == TokenKind::Word && !t[k + 1].sym(".") && ddlEventFunctions().count(tk.text) && !lookup(tk.text))
                    path = {"!", tk.text};
            }
            if (path.empty()) continue;
            built.text += u.text.substr(pos, tk.begin - pos);
            built.paths.push_back(path);
            built.text += ":PLB" + std::to_string(built.paths.size());
            pos = t[last].end;
            k = last;
        }
        built.text += u.text.substr(pos, t[q.end - 1].end - pos);
        cached = u.sqlCache.emplace(key, std::move(built)).first;
    }
    return cached->second;
}

// At k, after VALUES: a record variable or an element of a collection of records, alone up to the
// statement's end or its RETURNING; the paths of its fields. False for anything else.
bool Engine::recordValuesAt(const Unit& u, const SqlText& q, size_t k, std::vector<std::vector<std::string>>& fields, size_t& last)
{
    const auto& t = u.tokens;
    if (k >= q.end || t[k].kind != TokenKind::Word) return false;
    Entry* en = lookup(t[k].text);
    if (!en || en->kind != Entry::Kind::Var) return false;
    bool element = k + 3 < q.end && t[k + 1].sym("(") && t[k + 3].sym(")") &&
                   (t[k + 2].kind == TokenKind::Word || t[k + 2].kind == TokenKind::Number);
    last = element ? k + 3 : k;
    if (last + 1 < q.end && !t[last + 1].is("RETURNING") && !t[last + 1].is("RETURN") && !t[last + 1].is("LOG") &&
        !t[last + 1].is("WHERE"))
        return false;
    std::vector<std::string> names;
    const PlValue& v = en->var.value;
    if (!element && v.kind() == PlValue::Kind::Record) {
        names = v.rec()->names;
    } else if (element && v.kind() == PlValue::Kind::Collection) {
        const Collection& c = *v.coll();
        if (c.element && c.element->base == TypeSpec::Base::Record)
            for (const auto& f : c.element->fields) names.push_back(f.first);
        PlValue first;
        if (names.empty() && c.first() && c.get(*c.first(), first) && first.kind() == PlValue::Kind::Record) names = first.rec()->names;
    }
    if (names.empty()) return false;
    for (const std::string& n : names)
        fields.push_back(element ? std::vector<std::string>{t[k].text, "(", t[k + 2].text, n} : std::vector<std::string>{t[k].text, n});
    return true;
}

// The values of the PL/SQL names a built statement binds, in the order of its :PLBn.
std::vector<PlValue> Engine::pathValues(const Unit::BuiltSql& b)
{
    std::vector<PlValue> values;
    values.reserve(b.paths.size());
    for (const auto& path : b.paths) {
        PlValue v;
        if (path[0].empty()) {
            PackageState* pkg = package(c_.user(), path[1], true);
            v = pkg->scope.names[path[2]].var.value;
        } else if (path[0][0] == ':') {
            PlValue* p = bindValue(path[0].substr(1), path[1], false);
            v = p ? *p : PlValue();
        } else if (path[0] == "@") {
            if (Entry* en = lookupQualified(path[1], path[2])) v = en->var.value;
        } else if (path[0] == "%") {
            v = currentRowid(*this, path[1]);
        } else if (path[0] == "#") {
            v = collectionAsJson(path[1]);
        } else if (path[0] == "#=") {
            PlValue computed = eval(*b.collections[std::stoul(path[1])]);
            v = collectionAsJson(computed.coll());
        } else if (path[0] == "!") {
            NamePart attribute;
            attribute.name = path[1];
            v = ddlEventAttribute(*this, attribute).value_or(PlValue());
        } else if (path.size() >= 3 && path[1] == "(") {
            v = elementForSql(path[0], path[2]);
            for (size_t k = 3; k < path.size(); ++k) {
                const PlValue* f = v.kind() == PlValue::Kind::Record ? v.rec()->field(path[k]) : nullptr;
                if (!f) raise(6550, "PLS-00302: component '" + path[k] + "' must be declared");
                PlValue next = *f;
                v = std::move(next);
            }
        } else {
            Entry* en = lookup(path[0]);
            if (en) {
                const PlValue* cur = &en->var.value;
                for (size_t k = 1; k < path.size() && cur->kind() == PlValue::Kind::Record; ++k) {
                    const PlValue* f = cur->rec()->field(path[k]);
                    if (!f) break;
                    cur = f;
                }
                v = *cur;
            }
        }
        values.push_back(std::move(v));
    }
    return values;
}

void Engine::addHostBinds(const Unit::BuiltSql& b, std::vector<BindVariable>& binds)
{
    for (const std::string& h : b.hostBinds) {
        bool have = false;
        for (auto& x : binds) have |= x.name == h;
        if (have) continue;
        if (PlValue* v = bindValue(h, "", false)) {
            auto one = toBinds({*v});
            one[0].name = h;
            binds.push_back(one[0]);
        }
    }
}

// coll(index) in embedded SQL: index is a variable's name or a number.
PlValue Engine::elementForSql(const std::string& coll, const std::string& index)
{
    Entry* en = lookup(coll);
    if (!en || en->var.value.kind() != PlValue::Kind::Collection) return {};
    const Collection& c = *en->var.value.coll();
    if (!c.initialized) raise(6531, "Reference to uninitialized collection");
    PlValue key;
    if (Entry* ix = lookup(index); ix && ix->kind == Entry::Kind::Var) key = ix->var.value;
    else key = PlValue::text(index);
    if (key.isNull()) raise(6502, "PL/SQL: numeric or value error: NULL index table key value");
    PlValue element;
    if (!c.get(c.byText ? CollectionKey(key.asText()) : CollectionKey(key.asInteger()), element)) raise(1403, "no data found");
    return element;
}

void Engine::checkMutating(const Unit& u, size_t begin, size_t end)
{
    for (Frame* f : frames_) {
        if (!f->trigger || !f->trigger->newRow) continue;  // statement triggers may read their table
        const std::string& full = f->trigger->table;
        std::string table = full.substr(full.find('.') + 1);
        for (size_t k = begin; k < end; ++k)
            if (u.tokens[k].kind == TokenKind::Word && u.tokens[k].text == table && !(k > begin && u.tokens[k - 1].sym(".") && false))
                raise(4091, "table " + full + " is mutating, trigger/function may not see it");
    }
}

static bool lockingQuery(const std::string& sql)
{
    std::string upper = upperAscii(sql);
    if (upper.find("UPDATE") == std::string::npos) return false;
    const auto& t = tokenize(upper).tokens;
    for (size_t k = 0; k + 1 < t.size(); ++k)
        if (t[k].is("FOR") && t[k + 1].is("UPDATE")) return true;
    return false;
}

void Engine::openCursor(CursorState& c, const std::string& sql, std::vector<BindVariable>& binds)
{
    if (c.open) closeCursor(c);
    if (lockingQuery(sql)) holdForUpdate(*this, c, sql, binds);
    else openQuery(c, sql, binds);
}

void Engine::openQuery(CursorState& c, const std::string& sql, std::vector<BindVariable>& binds)
{
    StatementResult r = c_.execute(sql, binds, c.cursor);
    if (!r.isQuery) {
        c_.closeCursor(c.cursor);
        raise(6550, "PLS-00103: a query is expected");
    }
    c.open = true;
    c.forUpdate = lockingQuery(sql);
    c.held.reset();
    c.fetchedAny = false;
    c.lastFound = false;
    c.rowCount = 0;
    c.columns.clear();
    c.kinds.clear();
    for (const auto& col : r.columns) {
        c.columns.push_back(col.name);
        c.kinds.push_back(col.kind);
    }
}

bool Engine::fetchRow(CursorState& c, std::vector<PlValue>& row)
{
    if (!c.open) raise(1001, "invalid cursor");
    if (c.held) return fetchHeld(*this, c, row);
    c_.checkCancel();
    Cursor& k = c.cursor;
    c.fetchedAny = true;
    if (!k.pendingRow) {
        if (k.done || !k.stmt) {
            c.lastFound = false;
            return false;
        }
        int rc = sqlite3_step(k.stmt);
        if (rc == SQLITE_DONE) {
            k.done = true;
            c.lastFound = false;
            return false;
        }
        if (rc != SQLITE_ROW) {
            OracleError e = c_.errorFor(rc, *k.owner);
            k.done = true;
            throw e;
        }
    }
    k.pendingRow = false;
    row.clear();
    row.reserve(c.columns.size());
    for (size_t i = 0; i < c.columns.size(); ++i) {
        int col = static_cast<int>(i);
        if (k.rowidColumn >= 0 && i < k.lobTable.size() && !k.lobTable[i].empty()) {
            // a LOB column: the value keeps its row for DBMS_LOB's writes
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(k.stmt, col));
            PlValue v = PlValue::text(p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(k.stmt, col))) : std::string());
            v.setLob(std::make_shared<const LobRef>(LobRef{k.lobTable[i], k.lobColumn[i], sqlite3_column_int64(k.stmt, k.rowidColumn), c.forUpdate}));
            row.push_back(std::move(v));
            continue;
        }
        switch (sqlite3_column_type(k.stmt, col)) {
        case SQLITE_NULL: row.emplace_back(); break;
        case SQLITE_INTEGER: row.push_back(PlValue::integer(sqlite3_column_int64(k.stmt, col))); break;
        case SQLITE_FLOAT: row.push_back(PlValue::number(sqlite3_column_double(k.stmt, col))); break;
        case SQLITE_BLOB: row.push_back(fromSqlite(sqlite3_column_value(k.stmt, col))); break;
        default: {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(k.stmt, col));
            std::string s(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(k.stmt, col)));
            if (c.kinds[i] == DataKind::Date && s.size() >= 19 && s[4] == '-') row.push_back(PlValue::date(s.substr(0, 19)));
            else row.push_back(PlValue::text(std::move(s)));
        }
        }
    }
    c.lastFound = true;
    c.rowCount++;
    return true;
}

void Engine::closeCursor(CursorState& c)
{
    if (c.open) c_.closeCursor(c.cursor);
    c.open = false;
    c.held.reset();
}

// Runs q; a query leaves up to maxRows rows in `rows`. Returns the row count (SQL%ROWCOUNT).
long long Engine::runSql(const Unit& u, const SqlText& q, std::vector<std::vector<PlValue>>* rows, size_t maxRows,
                         std::vector<std::string>* names)
{
    checkMutating(u, q.begin, q.end);
    std::vector<BindVariable> binds;
    std::string sql = sqlFor(u, q, binds);
    if (rows) {
        CursorState cs;
        openCursor(cs, sql, binds);
        if (names) *names = cs.columns;
        std::vector<PlValue> row;
        try {
            while (rows->size() < maxRows && fetchRow(cs, row)) rows->push_back(std::move(row));
        } catch (...) {
            closeCursor(cs);
            throw;
        }
        closeCursor(cs);
        return static_cast<long long>(rows->size());
    }
    Cursor cursor;
    StatementResult r = c_.execute(sql, binds, cursor);
    c_.closeCursor(cursor);
    return r.rowsProcessed;
}

}  // namespace tvx::oracle::sandbox::plsql
