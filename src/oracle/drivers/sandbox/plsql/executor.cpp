// Running statements and blocks: control flow, exception handlers, SQL, cursors.
#include <algorithm>

#include <sqlite3.h>

#include "oracle/drivers/sandbox/plsql/bulk_collect.h"
#include "oracle/drivers/sandbox/plsql/runtime.h"
#include "oracle/drivers/sandbox/plsql/sqlite_values.h"

namespace tvx::oracle::sandbox::plsql {

int compareValues(Engine& en, const PlValue& a, const PlValue& b);
long long& sqlRowCountRef(Engine& e);

namespace {

// Where a statement of the current frame is, for ORA-06512.
std::string where(Engine& e, size_t at)
{
    Frame& f = e.frame();
    auto [line, col] = lineAndColumn(f.unit->text, at);
    (void)col;
    // a trigger's lines count from its block, as Oracle numbers them
    if (f.unit->type == "TRIGGER" && f.unit->block) line -= lineAndColumn(f.unit->text, f.unit->block->at).first - 1;
    if (f.label.empty()) return "line " + std::to_string(line);
    return "\"" + f.label + "\", line " + std::to_string(line);
}

}  // namespace

void locateError(Engine& e, PlError& err, size_t at)
{
    if (err.located) return;
    err.stack += "\nORA-06512: at " + where(e, at);
    err.located = true;
    if (e.frame().label.empty() && err.offset < 0) err.offset = charOffset(e.frame().unit->text, at);
}

[[noreturn]] void Engine::raise(int code, const std::string& text)
{
    PlError e;
    e.code = code;
    e.message = oracleMessage(code, text);
    if (code == 6550 && !frames_.empty() && text.rfind("line ", 0) != 0) {
        // a compile-time kind of error found while running: located like the compiler does
        auto [line, col] = lineAndColumn(frame().unit->text, frame().statementAt);
        e.message = oracleMessage(code, "line " + std::to_string(line) + ", column " + std::to_string(col) + ":\n" + text);
        e.located = true;
        if (frame().label.empty()) e.offset = charOffset(frame().unit->text, frame().statementAt);
    }
    throw e;
}

void Engine::raiseValueError(const std::string& detail) { raise(6502, "PL/SQL: numeric or value error" + detail); }

PlError Engine::fromOracle(const OracleError& o) const
{
    PlError e;
    e.code = o.code();
    std::string m = o.message();
    // an error that already went through PL/SQL keeps its stack after the first line
    size_t nl = m.find('\n');
    e.message = m.substr(0, nl);
    if (nl != std::string::npos) e.stack = m.substr(nl);
    return e;
}

Flow Engine::execList(const StmtList& list)
{
    for (size_t k = 0; k < list.size(); ++k) {
        Flow f = exec(*list[k]);
        if (f == Flow::Normal) continue;
        if (f != Flow::Goto) return f;
        // GOTO goes on at its label in this sequence, or leaves it for an enclosing one
        auto at = std::find_if(list.begin(), list.end(), [&](const auto& s) {
            return std::find(s->labels.begin(), s->labels.end(), gotoTarget_) != s->labels.end();
        });
        if (at == list.end()) return f;
        gotoTarget_.clear();
        k = static_cast<size_t>(at - list.begin()) - 1;
    }
    return Flow::Normal;
}

// One round of a loop's body. EXIT and CONTINUE that name an outer loop's label leave this loop
// and travel on.
static Flow loopStep(Engine& e, const Stmt& s, bool& stop)
{
    Flow f = e.execList(s.body);
    stop = false;
    if (f == Flow::Exit || f == Flow::Continue) {
        if (!e.loopTarget_.empty() && e.loopTarget_ != s.label) {
            stop = true;
            return f;
        }
        e.loopTarget_.clear();
        stop = f == Flow::Exit;
        return Flow::Normal;
    }
    if (f == Flow::Return || f == Flow::Goto) {
        stop = true;
        return f;
    }
    return Flow::Normal;
}

static void assignRow(Engine& e, const std::vector<ExprPtr>& into, const std::vector<PlValue>& row, const std::vector<std::string>& names)
{
    // an object column into an object variable: the instance as a whole
    bool instance = row.size() == 1 && row[0].rec() && !row[0].rec()->objectType.empty();
    if (into.size() == 1 && row.size() >= 1 && !instance) {
        TypePtr type;
        PlValue* dst = e.lvalue(*into[0], &type);
        if (dst->kind() == PlValue::Kind::Record || (type && type->base == TypeSpec::Base::Record)) {
            if (dst->kind() != PlValue::Kind::Record || dst->rec()->names.empty()) {
                auto r = std::make_shared<Record>();
                r->names = names;
                r->values = row;
                *dst = PlValue::record(r);
                return;
            }
            Record& r = *dst->rec();
            if (r.values.size() != row.size()) e.raise(6504, "PL/SQL: Return types of Result Set variables or query do not match");
            for (size_t k = 0; k < row.size(); ++k) r.values[k] = row[k];
            return;
        }
    }
    if (into.size() != row.size()) e.raise(6550, "PLS-00394: wrong number of values in the INTO list of a FETCH statement");
    for (size_t k = 0; k < row.size(); ++k) e.assign(*into[k], row[k]);
}

// A cursor another package declares: pkg.cur. Its query is the body's when the package's
// declaration gives only its RETURN type.
struct PackageCursor {
    PackageState* package = nullptr;
    std::shared_ptr<const Unit> unit;  // the unit whose text holds the query
    const Declaration* decl = nullptr;
};

static bool declaredIn(const Unit* u, const Declaration* d)
{
    return u && !u->decls.empty() && d >= u->decls.data() && d < u->decls.data() + u->decls.size();
}

static PackageCursor packageCursor(PackageState* pkg, const Declaration* d)
{
    PackageCursor pc{pkg, declaredIn(pkg->body.get(), d) ? pkg->body : pkg->spec, d};
    if (d->query.end > d->query.begin || !pkg->body) return pc;
    for (const Declaration& bd : pkg->body->decls)
        if (bd.kind == Declaration::Kind::Cursor && bd.name == d->name && bd.query.end > bd.query.begin) return {pkg, pkg->body, &bd};
    return pc;
}

static CursorState* cursorOf(Engine& e, const Expr& target, const Declaration** decl = nullptr, PackageCursor* fromPackage = nullptr)
{
    Entry* en = target.kind == Expr::Kind::Name ? e.lookup(target.parts[0].name) : nullptr;
    PackageState* pkg = nullptr;
    if (!en && target.kind == Expr::Kind::Name && target.parts.size() == 2) {
        pkg = e.package(e.connection().user(), target.parts[0].name, false);
        auto it = pkg ? pkg->scope.names.find(target.parts[1].name) : std::unordered_map<std::string, Entry>::iterator{};
        if (pkg && it != pkg->scope.names.end()) en = &it->second;
    }
    if (en && en->kind == Entry::Kind::Cursor) {
        if (decl) *decl = en->decl;
        if (pkg && fromPackage && en->decl) *fromPackage = packageCursor(pkg, en->decl);
        if (pkg && decl && fromPackage) *decl = fromPackage->decl;
        return en->cursor.get();
    }
    if (en && en->kind == Entry::Kind::Var) {
        if (en->var.value.kind() != PlValue::Kind::Cursor) en->var.value = PlValue::cursor(std::make_shared<CursorState>());
        return en->var.value.cur();
    }
    e.raise(6550, "PLS-00201: identifier '" + (target.parts.empty() ? target.op : target.parts[0].name) + "' must be declared");
}

// Opens a declared cursor with its arguments: the parameters are variables of a scope of their own.
// A package's cursor runs its query in the package's frame, its arguments evaluated in the caller's.
static void openDeclared(Engine& e, CursorState& c, const Declaration& d, const std::vector<Arg>& args, Scope& params,
                         const PackageCursor* fromPackage = nullptr)
{
    if (c.open) e.raise(6511, "PL/SQL: cursor already open");
    params.parent = e.frame().scope;
    for (size_t k = 0; k < d.params.size(); ++k) {
        Entry en;
        en.var.type = d.params[k].type;
        if (k < args.size()) en.var.value = e.eval(*args[k].value);
        else if (d.params[k].defaultValue) en.var.value = e.eval(*d.params[k].defaultValue);
        params.names[d.params[k].name] = std::move(en);
    }
    if (fromPackage && fromPackage->package) {
        Frame f;
        f.unit = fromPackage->unit;
        f.package = fromPackage->package;
        params.parent = fromPackage->unit == fromPackage->package->body ? &fromPackage->package->privateScope : &fromPackage->package->scope;
        f.scope = &params;
        FrameGuard g(e, f);
        std::vector<BindVariable> binds;
        e.openCursor(c, e.sqlFor(*f.unit, d.query, binds), binds);
        return;
    }
    Scope* saved = e.frame().scope;
    e.frame().scope = &params;
    try {
        std::vector<BindVariable> binds;
        std::string sql = e.sqlFor(*e.frame().unit, d.query, binds);
        e.openCursor(c, sql, binds);
    } catch (...) {
        e.frame().scope = saved;
        throw;
    }
    e.frame().scope = saved;
}

static Flow cursorLoop(Engine& e, const Stmt& s)
{
    CursorState local;
    CursorState* c = &local;
    Scope params;
    if (s.hasSql) {
        std::vector<BindVariable> binds;
        std::string sql = e.sqlFor(*e.frame().unit, s.sql, binds);
        e.openCursor(local, sql, binds);
    } else {
        const Declaration* d = nullptr;
        PackageCursor pc;
        c = cursorOf(e, *s.low, &d, &pc);
        if (!d) e.raise(6550, "PLS-00456: item '" + s.low->parts[0].name + "' is not a cursor");
        openDeclared(e, *c, *d, s.low->parts.back().args, params, &pc);
    }
    Scope scope;
    scope.parent = e.frame().scope;
    scope.package = scope.parent ? scope.parent->package : nullptr;
    Entry& var = scope.names[s.var];
    e.frame().scope = &scope;
    Flow result = Flow::Normal;
    try {
        std::vector<PlValue> row;
        while (e.fetchRow(*c, row)) {
            auto r = std::make_shared<Record>();
            r->names = c->columns;
            r->values = row;
            var.var.value = PlValue::record(r);
            bool stop = false;
            result = loopStep(e, s, stop);
            if (stop) break;
        }
    } catch (...) {
        e.frame().scope = scope.parent;
        e.closeCursor(*c);
        throw;
    }
    e.frame().scope = scope.parent;
    e.closeCursor(*c);
    return result;
}

static Flow rangeLoop(Engine& e, const Stmt& s)
{
    if (s.forall) return runForall(e, s);
    PlValue lo = e.eval(*s.low), hi = e.eval(*s.high);
    if (lo.isNull() || hi.isNull()) e.raiseValueError(": NULL value in the FOR loop range");
    int64_t a = lo.asInteger(), b = hi.asInteger();
    Scope scope;
    scope.parent = e.frame().scope;
    scope.package = scope.parent ? scope.parent->package : nullptr;
    Entry& var = scope.names[s.var];
    var.var.constant = true;
    e.frame().scope = &scope;
    Flow result = Flow::Normal;
    long long rows = 0;
    try {
        for (int64_t k = s.reverse ? b : a; s.reverse ? k >= a : k <= b; s.reverse ? --k : ++k) {
            var.var.value = PlValue::integer(k);
            bool stop = false;
            result = loopStep(e, s, stop);
            if (stop) break;
            rows += std::max(0LL, e.sqlRowCount());
        }
        if (s.forall) sqlRowCountRef(e) = rows;
    } catch (...) {
        e.frame().scope = scope.parent;
        throw;
    }
    e.frame().scope = scope.parent;
    return result;
}

static void executeImmediate(Engine& e, const Stmt& s)
{
    std::string sql = e.eval(*s.value).asText();
    while (!sql.empty() && (sql.back() == ';' || sql.back() == ' ' || sql.back() == '\n') &&
           !(sql.size() > 3 && (sql.compare(sql.size() - 4, 4, "END;") == 0 || sql.compare(sql.size() - 4, 4, "end;") == 0)))
        sql.pop_back();
    std::vector<PlValue> values;
    for (const auto& a : s.usingArgs) values.push_back(e.eval(*a));
    sql = e.bindDynamicCollections(sql, values);
    std::vector<BindVariable> binds = e.toBinds(values);
    // placeholders take the USING values by position, each distinct name once
    TokenList toks = tokenize(sql);
    std::vector<std::string> names;
    for (const Token& t : toks.tokens)
        if (t.kind == TokenKind::Bind && std::find(names.begin(), names.end(), t.text) == names.end()) names.push_back(t.text);
    if (names.size() > binds.size()) e.raise(1008, "not all variables bound");
    for (size_t k = 0; k < names.size(); ++k) binds[k].name = names[k];
    if (!s.fetchInto.empty() && s.sql.bulk) {
        // EXECUTE IMMEDIATE ... BULK COLLECT INTO: every row
        CursorState cs;
        e.openCursor(cs, sql, binds);
        sqlRowCountRef(e) = collectRows(e, cs, s.fetchInto);
        return;
    }
    if (!s.fetchInto.empty()) {
        CursorState cs;
        e.openCursor(cs, sql, binds);
        std::vector<PlValue> row, extra;
        bool got = e.fetchRow(cs, row);
        bool more = got && e.fetchRow(cs, extra);
        std::vector<std::string> cols = cs.columns;
        e.closeCursor(cs);
        if (!got) e.raise(1403, "no data found");
        if (more) e.raise(1422, "exact fetch returns more than requested number of rows");
        assignRow(e, s.fetchInto, row, cols);
        sqlRowCountRef(e) = 1;
        return;
    }
    Cursor cursor;
    StatementResult r = e.connection().execute(sql, binds, cursor);
    e.connection().closeCursor(cursor);
    sqlRowCountRef(e) = r.rowsProcessed;
    // OUT binds of a dynamic block go back to their variables
    for (size_t k = 0; k < s.usingArgs.size() && k < names.size(); ++k) {
        if (s.usingModes[k] == "IN") continue;
        const Value& v = binds[k].value;
        PlValue pv = v.isNull() ? PlValue() : v.kind() == Value::Kind::Integer ? PlValue::integer(v.asInteger())
                   : v.kind() == Value::Kind::Float ? PlValue::number(v.asFloat()) : PlValue::text(v.asText());
        e.assign(*s.usingArgs[k], pv);
    }
}

long long& sqlRowCountRef(Engine& e) { return e.sqlRowCount_; }

// BULK COLLECT INTO: each target collection gets its column of the rows (one target and several
// columns: a collection of records).
static void fillBulk(Engine& e, const std::vector<ExprPtr>& into, std::vector<std::vector<PlValue>>& rows,
                     const std::vector<std::string>& names)
{
    for (size_t t = 0; t < into.size(); ++t) {
        BulkTarget target(e, *into[t], into.size() == 1 ? names : std::vector<std::string>{});
        for (size_t r = 0; r < rows.size(); ++r) {
            if (into.size() > 1 && t >= rows[r].size())
                e.raise(6550, "PLS-00394: wrong number of values in the INTO list of a FETCH statement");
            if (into.size() == 1) target.add(rows[r]);
            else target.add({rows[r][t]});
        }
        target.finish();
    }
}

// DML ... RETURNING cols INTO vars: the rows SQLite's RETURNING gives back.
static void dmlReturning(Engine& e, const Stmt& s)
{
    const SqlText& q = s.sql;
    std::vector<std::vector<PlValue>> rows;
    SandboxConnection& c = e.connection();
    c.returnedRows = [&rows](sqlite3_stmt* st) {
        std::vector<PlValue> row;
        for (int k = 0; k < sqlite3_column_count(st); ++k) row.push_back(fromSqlite(sqlite3_column_value(st, k)));
        rows.push_back(std::move(row));
    };
    struct Clear {
        SandboxConnection& c;
        ~Clear() { c.returnedRows = nullptr; }
    } clear{c};
    sqlRowCountRef(e) = e.runSql(*e.frame().unit, q, nullptr, 0);
    if (q.bulk) {
        fillBulk(e, q.into, rows, {});
        return;
    }
    if (rows.size() > 1) e.raise(1422, "exact fetch returns more than requested number of rows");
    if (rows.empty()) rows.emplace_back(q.into.size());  // no row: the targets become NULL
    assignRow(e, q.into, rows[0], {});
}

static void sqlStatement(Engine& e, const Stmt& s)
{
    const Unit& u = *e.frame().unit;
    const SqlText& q = s.sql;
    if (q.returning && !q.into.empty()) {
        dmlReturning(e, s);
        return;
    }
    if (q.into.empty()) {
        sqlRowCountRef(e) = e.runSql(u, q, nullptr, 0);
        return;
    }
    std::vector<std::vector<PlValue>> rows;
    std::vector<std::string> names;
    if (q.bulk) {
        sqlRowCountRef(e) = bulkCollect(e, u, q);
        return;
    }
    e.runSql(u, q, &rows, 2, &names);
    if (rows.empty()) e.raise(1403, "no data found");
    if (rows.size() > 1) e.raise(1422, "exact fetch returns more than requested number of rows");
    sqlRowCountRef(e) = 1;
    assignRow(e, q.into, rows[0], names);
}

static Flow fetchStatement(Engine& e, const Stmt& s)
{
    CursorState* c = cursorOf(e, *s.target);
    if (!c->open) e.raise(1001, "invalid cursor");
    std::vector<PlValue> row;
    if (s.sql.bulk) {
        int64_t limit = s.value ? e.eval(*s.value).asInteger() : INT64_MAX;
        BulkTarget target(e, *s.fetchInto.at(0), c->columns);
        for (int64_t n = 0; n < limit && e.fetchRow(*c, row); ++n) target.add(std::move(row));
        target.finish();
        return Flow::Normal;
    }
    if (e.fetchRow(*c, row)) assignRow(e, s.fetchInto, row, c->columns);
    return Flow::Normal;
}

static void openStatement(Engine& e, const Stmt& s)
{
    const Declaration* d = nullptr;
    PackageCursor pc;
    CursorState* c = cursorOf(e, *s.target, &d, &pc);
    if (d) {
        Scope params;
        openDeclared(e, *c, *d, s.target->parts.back().args, params, &pc);
        return;
    }
    std::vector<BindVariable> binds;
    std::string sql;
    if (s.hasSql) {
        sql = e.sqlFor(*e.frame().unit, s.sql, binds);
    } else {
        sql = e.eval(*s.value).asText();
        std::vector<PlValue> values;
        for (const auto& a : s.usingArgs) values.push_back(e.eval(*a));
        sql = e.bindDynamicCollections(sql, values);
        binds = e.toBinds(values);
        TokenList toks = tokenize(sql);
        size_t k = 0;
        for (const Token& t : toks.tokens)
            if (t.kind == TokenKind::Bind && k < binds.size()) binds[k++].name = t.text;
    }
    e.openCursor(*c, sql, binds);
}

static const void* raiseTarget(Engine& e, const std::string& name, PlError& err)
{
    int code = predefinedException(name);
    if (code) {
        err.code = code;
        err.message = oracleMessage(code, "");
        return nullptr;
    }
    Entry* en = nullptr;
    size_t dot = name.find('.');
    if (dot == std::string::npos) en = e.lookup(name);
    else if (PackageState* p = e.package(e.connection().user(), name.substr(0, dot), false)) {
        auto it = p->scope.names.find(name.substr(dot + 1));
        if (it != p->scope.names.end()) en = &it->second;
    }
    if (!en || en->kind != Entry::Kind::Exception) e.raise(6550, "PLS-00201: identifier '" + name + "' must be declared");
    err.userId = en->exceptionId;
    err.userName = name;
    err.code = en->exceptionCode ? en->exceptionCode : 1;
    err.message = en->exceptionCode ? oracleMessage(en->exceptionCode, "") : "ORA-06510: PL/SQL: unhandled user-defined exception";
    return en->exceptionId;
}

static Flow execInner(Engine& e, const Stmt& s)
{
    using K = Stmt::Kind;
    switch (s.kind) {
    case K::Null: return Flow::Normal;
    case K::Assign: e.assign(*s.target, e.eval(*s.value)); return Flow::Normal;
    case K::Call:
        if (s.target->kind == Expr::Kind::Unary && s.target->op == "TREAT") treatCall(e, *s.target);
        else if (s.target->kind == Expr::Kind::Unary) superCall(e, *s.target);
        else e.callNamed(*s.target, 0, false);
        return Flow::Normal;
    case K::If:
        for (size_t k = 0; k < s.conditions.size(); ++k)
            if (e.truth(*s.conditions[k])) return e.execList(s.branches[k]);
        return s.hasElse ? e.execList(s.branches.back()) : Flow::Normal;
    case K::Case: {
        PlValue selector;
        if (s.value) selector = e.eval(*s.value);
        for (size_t k = 0; k < s.conditions.size(); ++k) {
            bool hit;
            if (s.value) {
                PlValue w = e.eval(*s.conditions[k]);
                hit = !selector.isNull() && !w.isNull() && compareValues(e, selector, w) == 0;
            } else {
                hit = e.truth(*s.conditions[k]);
            }
            if (hit) return e.execList(s.branches[k]);
        }
        if (s.hasElse) return e.execList(s.branches.back());
        e.raise(6592, "CASE not found while executing CASE statement");
    }
    case K::Loop:
    case K::While:
        for (;;) {
            if (s.kind == K::While && !e.truth(*s.value)) return Flow::Normal;
            bool stop = false;
            Flow f = loopStep(e, s, stop);
            if (stop) return f;
        }
    case K::ForRange: return rangeLoop(e, s);
    case K::ForCursor: return cursorLoop(e, s);
    case K::Exit:
    case K::Continue:
        if (s.value && !e.truth(*s.value)) return Flow::Normal;
        e.loopTarget_ = s.var;
        return s.kind == K::Exit ? Flow::Exit : Flow::Continue;
    case K::Return:
        if (s.value) e.frame().returned = e.eval(*s.value);
        return Flow::Return;
    case K::Raise: {
        if (s.var.empty()) {
            if (!e.currentError_) e.raise(6550, "PLS-00367: a RAISE statement with no exception name must be inside an exception handler");
            PlError again = *e.currentError_;
            again.stack.clear();
            again.located = false;
            throw again;
        }
        PlError err;
        raiseTarget(e, s.var, err);
        throw err;
    }
    case K::Goto: e.gotoTarget_ = s.var; return Flow::Goto;
    case K::PipeRow: {
        Frame& f = e.frame();
        if (!f.piped) e.raise(6550, "PLS-00629: PIPE statement cannot be used in non-pipelined functions");
        PlValue v = e.eval(*s.value);
        if (f.piped->element) v = e.coerce(std::move(v), f.piped->element.get(), s.at);
        auto& items = f.piped->items();
        int64_t next = items.empty() ? 1 : std::get<int64_t>(items.rbegin()->first) + 1;
        items[next] = std::move(v);
        return Flow::Normal;
    }
    case K::Sql: sqlStatement(e, s); return Flow::Normal;
    case K::Open: openStatement(e, s); return Flow::Normal;
    case K::Fetch: return fetchStatement(e, s);
    case K::Close: {
        CursorState* c = cursorOf(e, *s.target);
        if (!c->open) e.raise(1001, "invalid cursor");
        e.closeCursor(*c);
        return Flow::Normal;
    }
    case K::ExecImmediate: executeImmediate(e, s); return Flow::Normal;
    case K::Block: return e.runBlockNode(*s.block, e.frame().scope);
    case K::Commit:
    case K::Rollback:
        if (s.kind == K::Commit) checkAutonomousCommit(e);
        if (e.frame().unit->type == "TRIGGER" && !e.autonomousDepth_) e.raise(4092, std::string("cannot ") + (s.kind == K::Commit ? "COMMIT" : "ROLLBACK") + " in a trigger");
        s.kind == K::Commit ? e.connection().commitWork() : e.connection().rollbackWork();
        if (!e.autonomousDepth_) ++e.transactionEnds_;
        return Flow::Normal;
    default: e.raise(6550, "PLS-00999: implementation restriction (may be temporary): statement not supported");
    }
}

Flow Engine::exec(const Stmt& s)
{
    c_.checkCancel();
    frame().statementAt = s.at;
    try {
        Flow f = execInner(*this, s);
        return f;
    } catch (PlError& e) {
        locateError(*this, e, s.at);
        throw;
    } catch (const OracleError& o) {
        if (o.code() == kOraCancelled) throw;
        PlError e = fromOracle(o);
        e.stack = "\nORA-06512: at " + where(*this, s.at) + e.stack;
        e.located = true;
        if (frame().label.empty()) e.offset = charOffset(frame().unit->text, s.at);
        throw e;
    }
}

}  // namespace tvx::oracle::sandbox::plsql
