#include "oracle/drivers/sandbox/plsql.h"

#include <sqlite3.h>

#include <set>

#include "oracle/drivers/sandbox/sandbox_connection.h"
#include "oracle/drivers/sandbox/sandbox_errors.h"
#include "oracle/drivers/sandbox/sandbox_lob.h"

namespace tvx::oracle::sandbox {
namespace {

struct Syntax {
    size_t offset;  // byte offset in the text
    std::string found;
    std::string expected;
};

// A construct of PL/SQL the interpreter does not run.
struct Unsupported {
    size_t offset;
    std::string what;
};

struct Scope {
    std::map<std::string, Value> vars;
};

struct ExitLoop {};

class Interpreter : public TokenCursor {
public:
    Interpreter(SandboxConnection* c, const std::string& text, std::vector<BindVariable>* binds)
        : c_(c), text_(text), toks_(tokenize(text).tokens), binds_(binds)
    {
        setTokens(toks_);
    }

    // Parses (and, with a connection, runs) a block starting at the current token.
    void block(bool run)
    {
        scopes_.emplace_back();
        if (accept("DECLARE") || declSection_) {
            declSection_ = false;
            while (!peek().is("BEGIN")) declaration(run);
        }
        expect("BEGIN");
        size_t bodyStart = i_;
        try {
            statements(run, {"EXCEPTION", "END"});
        } catch (const OracleError& e) {
            if (!run) throw;
            // find the handler
            i_ = bodyStart;
            statements(false, {"EXCEPTION", "END"});
            if (!accept("EXCEPTION")) throw;
            handlers(true, e);
            endBlock();
            scopes_.pop_back();
            return;
        }
        if (accept("EXCEPTION")) handlers(false, std::nullopt);
        endBlock();
        scopes_.pop_back();
    }

    void unitHeader()
    {
        // PROCEDURE name [(params)] IS|AS  /  FUNCTION name [(params)] RETURN type IS|AS
        bool function = peek().is("FUNCTION");
        next();
        name();
        if (acceptSym(".")) name();
        if (acceptSym("(")) {
            int depth = 1;
            while (depth > 0) {
                if (peek().kind == TokenKind::End) fail("(", "end of text");
                if (peek().sym("(")) ++depth;
                if (peek().sym(")")) --depth;
                next();
            }
        }
        if (function) {
            expect("RETURN");
            typeSpec();
        }
        if (!accept("IS") && !accept("AS")) fail("IS", peek().text);
        declSection_ = true;
    }

    void skipToEnd()
    {
        // PACKAGE, TYPE, TRIGGER: balanced BEGIN/END and a final END
        int depth = 0;
        while (peek().kind != TokenKind::End) next();
        (void)depth;
    }

    void parseCallBody(const std::vector<std::string>& params, const std::vector<Value>& args)
    {
        scopes_.emplace_back();
        for (size_t k = 0; k < params.size(); ++k) scopes_.back().vars[params[k]] = k < args.size() ? args[k] : Value::null();
        block(true);
        scopes_.pop_back();
    }

    Syntax syntaxAt() const { return lastSyntax_; }
    const std::vector<Token>& tokens() const { return toks_; }
    [[noreturn]] void fail(const std::string& expected, const std::string& found)
    {
        lastSyntax_ = Syntax{peek().begin, found.empty() ? "end-of-file" : found, expected};
        throw lastSyntax_;
    }
    [[noreturn]] void unsupported(const std::string& what) { throw Unsupported{peek().begin, what}; }
    void expect(const char* w)
    {
        if (!accept(w)) fail(w, peek().kind == TokenKind::End ? "" : peek().text);
    }
    void expectSym(const char* s)
    {
        if (!acceptSym(s)) fail(s, peek().kind == TokenKind::End ? "" : peek().text);
    }
    std::string name()
    {
        if (peek().kind != TokenKind::Word && peek().kind != TokenKind::QuotedName) fail("an identifier", peek().text);
        return next().text;
    }

private:
    void endBlock()
    {
        expect("END");
        if (peek().kind == TokenKind::Word && !peek().is("IF") && !peek().is("LOOP")) next();
        acceptSym(";");
    }

    void typeSpec()
    {
        name();
        if (acceptSym(".")) name();
        if (acceptSym("%")) name();
        if (acceptSym("(")) {
            while (!peek().sym(")") && peek().kind != TokenKind::End) next();
            expectSym(")");
        }
    }

    void declaration(bool run)
    {
        if (peek().is("CURSOR") || peek().is("TYPE") || peek().is("PRAGMA") || peek().is("PROCEDURE") || peek().is("FUNCTION") ||
            peek().is("SUBTYPE"))
            unsupported(peek().text + " declarations");
        std::string var = name();
        if (accept("EXCEPTION")) { expectSym(";"); return; }
        accept("CONSTANT");
        size_t typeAt = i_;
        typeSpec();
        for (size_t k = typeAt; k < i_; ++k)
            if (toks_[k].is("ROWTYPE") || toks_[k].is("TYPE")) {
                i_ = typeAt;
                unsupported("%" + toks_[k].text + " variables");
            }
        if (accept("NOT")) expect("NULL");
        Value v = Value::null();
        if (acceptSym(":=") || accept("DEFAULT")) v = expression(run, {";"});
        expectSym(";");
        if (run) scopes_.back().vars[var] = v;
    }

    void handlers(bool run, std::optional<OracleError> error)
    {
        bool handled = false;
        while (accept("WHEN")) {
            std::vector<std::string> names = {name()};
            while (accept("OR")) names.push_back(name());
            expect("THEN");
            bool matches = false;
            if (error)
                for (auto& n : names)
                    matches |= n == "OTHERS" || (n == "NO_DATA_FOUND" && error->code() == 1403) ||
                                (n == "TOO_MANY_ROWS" && error->code() == 1422) || (n == "ZERO_DIVIDE" && error->code() == 1476) ||
                                (n == "DUP_VAL_ON_INDEX" && error->code() == 1) || (n == "VALUE_ERROR" && error->code() == 6502) ||
                                (n == "INVALID_NUMBER" && error->code() == 1722);
            bool doRun = run && matches && !handled;
            if (doRun) {
                lastError_ = *error;
                handled = true;
            }
            statements(doRun, {"WHEN", "END"});
        }
        if (run && !handled && error) throw *error;
    }

    void statements(bool run, std::set<std::string> terminators)
    {
        bool any = false;
        while (!(peek().kind == TokenKind::Word && terminators.count(peek().text))) {
            if (peek().kind == TokenKind::End) fail(*terminators.rbegin(), "");
            statement(run);
            any = true;
        }
        if (!any) fail("a statement", peek().text);
    }

    Value* findVar(const std::string& n)
    {
        for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
            auto v = it->vars.find(n);
            if (v != it->vars.end()) return &v->second;
        }
        return nullptr;
    }

    BindVariable* findBind(const std::string& n)
    {
        if (!binds_) return nullptr;
        for (auto& b : *binds_)
            if (upperAscii(b.name) == n) return &b;
        return nullptr;
    }

    void statement(bool run)
    {
        if (run && c_) c_->checkCancel();
        const Token& t = peek();
        if (t.is("NULL")) { next(); expectSym(";"); return; }
        if (t.is("BEGIN") || t.is("DECLARE")) { block(run); return; }
        if (t.is("IF")) { ifStatement(run); return; }
        if (t.is("FOR")) { forLoop(run); return; }
        if (t.is("WHILE")) { whileLoop(run); return; }
        if (t.is("LOOP")) { plainLoop(run); return; }
        if (t.is("EXIT")) {
            next();
            bool exit = true;
            if (accept("WHEN")) {
                Value v = condition(run, {";"});
                exit = run && v.asInteger() != 0;
            }
            expectSym(";");
            if (run && exit) throw ExitLoop{};
            return;
        }
        if (t.is("COMMIT") || t.is("ROLLBACK")) {
            bool commit = t.is("COMMIT");
            next();
            accept("WORK");
            expectSym(";");
            if (run) commit ? c_->commitWork() : c_->rollbackWork();
            return;
        }
        if (t.is("RAISE")) {
            next();
            if (peek().kind == TokenKind::Word) next();
            expectSym(";");
            if (run) throw lastError_ ? *lastError_ : OracleError::ora(6510, "PL/SQL: unhandled user-defined exception");
            return;
        }
        if (t.is("EXECUTE") || t.is("OPEN") || t.is("FETCH") || t.is("CLOSE") || t.is("GOTO") || t.is("CASE") ||
            t.is("RETURN") || t.is("FORALL") || t.is("PIPE") || t.is("LOCK") || t.is("SAVEPOINT") || t.is("SET"))
            unsupported(t.text + (t.is("EXECUTE") ? " IMMEDIATE" : "") + " statements");
        if (t.is("INSERT") || t.is("UPDATE") || t.is("DELETE") || t.is("SELECT") || t.is("MERGE")) {
            sqlStatement(run);
            return;
        }
        if (t.kind == TokenKind::Bind) {
            std::string target = next().text;
            expectSym(":=");
            Value v = expression(run, {";"});
            expectSym(";");
            if (run) assignBind(target, v);
            return;
        }
        if (t.kind == TokenKind::Word) {
            size_t start = i_;
            std::string first = name();
            std::string full = first;
            while (acceptSym(".")) full += "." + name();
            if (acceptSym(":=")) {
                Value v = expression(run, {";"});
                expectSym(";");
                if (run) {
                    Value* var = findVar(full);
                    if (!var) throw OracleError::ora(6550, "PLS-00201: identifier '" + full + "' must be declared");
                    *var = v;
                }
                return;
            }
            i_ = start;
            call(run);
            return;
        }
        fail("a statement", t.text);
    }

    void assignBind(const std::string& target, const Value& v)
    {
        BindVariable* b = findBind(target);
        if (!b) throw OracleError::ora(1008, "not all variables bound");
        if (b->lob) assignLob(*b->lob, v.asText());
        else b->value = v;
    }

    void ifStatement(bool run)
    {
        expect("IF");
        bool done = false;
        Value v = condition(run, {"THEN"});
        expect("THEN");
        bool take = run && v.asInteger() != 0;
        statements(take, {"ELSIF", "ELSE", "END"});
        done = take;
        while (accept("ELSIF")) {
            Value c = condition(run && !done, {"THEN"});
            expect("THEN");
            bool t = run && !done && c.asInteger() != 0;
            statements(t, {"ELSIF", "ELSE", "END"});
            done = done || t;
        }
        if (accept("ELSE")) statements(run && !done, {"END"});
        expect("END");
        expect("IF");
        expectSym(";");
    }

    template <class Body>
    void loopBody(bool run, Body&& each)
    {
        expect("LOOP");
        size_t start = i_;
        statements(false, {"END"});
        size_t end = i_;
        expect("END");
        expect("LOOP");
        expectSym(";");
        size_t after = i_;
        if (!run) return;
        try {
            while (each()) {
                i_ = start;
                statements(true, {"END"});
                (void)end;
            }
        } catch (const ExitLoop&) {
        }
        i_ = after;
    }

    void forLoop(bool run)
    {
        expect("FOR");
        std::string var = name();
        expect("IN");
        bool reverse = accept("REVERSE");
        if (peek().sym("(") && peek(1).is("SELECT")) unsupported("cursor FOR loops");
        if (peek().kind == TokenKind::Word && peek(1).is("LOOP")) unsupported("cursor FOR loops");
        Value lo = expression(run, {".."});
        expectSym("..");
        Value hi = expression(run, {"LOOP"});
        scopes_.emplace_back();
        long long a = lo.asInteger(), b = hi.asInteger();
        long long k = reverse ? b : a;
        bool first = true;
        loopBody(run, [&] {
            if (!first) k += reverse ? -1 : 1;
            first = false;
            if (reverse ? k < a : k > b) return false;
            scopes_.back().vars[var] = Value::integer(k);
            return true;
        });
        scopes_.pop_back();
    }

    void whileLoop(bool run)
    {
        expect("WHILE");
        size_t condStart = i_;
        condition(false, {"LOOP"});
        loopBody(run, [&] {
            size_t here = i_;
            i_ = condStart;
            Value v = condition(true, {"LOOP"});
            i_ = here;
            return v.asInteger() != 0;
        });
    }

    void plainLoop(bool run)
    {
        loopBody(run, [] { return true; });
    }

    // The tokens up to (not including) a terminator at depth 0.
    std::pair<size_t, size_t> span(const std::set<std::string>& terminators)
    {
        size_t b = i_;
        int depth = 0;
        while (peek().kind != TokenKind::End) {
            const Token& t = peek();
            if (depth == 0 && ((t.kind == TokenKind::Word && terminators.count(t.text)) ||
                               (t.kind == TokenKind::Symbol && terminators.count(t.text))))
                break;
            if (t.sym("(")) ++depth;
            if (t.sym(")")) --depth;
            next();
        }
        if (i_ == b) fail("an expression", peek().text);
        return {b, i_};
    }

    // SQL text for tokens [b, e) with PL/SQL variables turned into binds.
    std::string sqlText(size_t b, size_t e, std::vector<BindVariable>& binds)
    {
        std::string out;
        size_t pos = toks_[b].begin;
        for (size_t k = b; k < e; ++k) {
            const Token& t = toks_[k];
            bool afterDot = k > b && toks_[k - 1].sym(".");
            // SQL%ROWCOUNT, SQL%FOUND, SQL%NOTFOUND: the last SQL statement's row count as a bind
            if (t.is("SQL") && k + 2 < e && toks_[k + 1].sym("%") &&
                (toks_[k + 2].is("ROWCOUNT") || toks_[k + 2].is("FOUND") || toks_[k + 2].is("NOTFOUND"))) {
                const Value* count = findVar("SQL%ROWCOUNT");
                BindVariable bv;
                bv.name = "PLSQL_SQL_" + toks_[k + 2].text;
                bv.type = otInteger;
                if (!count || count->isNull()) bv.value = Value::null();
                else if (toks_[k + 2].is("ROWCOUNT")) bv.value = *count;
                else bv.value = Value::integer((count->asInteger() > 0) == toks_[k + 2].is("FOUND") ? 1 : 0);
                out += text_.substr(pos, t.begin - pos) + ":" + bv.name;
                pos = toks_[k + 2].end;
                k += 2;
                bool have = false;
                for (auto& x : binds) have |= x.name == bv.name;
                if (!have) binds.push_back(bv);
                continue;
            }
            if (t.kind == TokenKind::Word && !afterDot && !(k + 1 < e && toks_[k + 1].sym("(")) && !(k + 1 < e && toks_[k + 1].sym("."))) {
                if (Value* v = findVar(t.text)) {
                    out += text_.substr(pos, t.begin - pos);
                    std::string bindName = "PLSQL_" + t.text;
                    out += ":" + bindName;
                    pos = t.end;
                    bool have = false;
                    for (auto& x : binds) have |= x.name == bindName;
                    if (!have) {
                        BindVariable bv;
                        bv.name = bindName;
                        bv.value = *v;
                        bv.type = v->kind() == Value::Kind::Integer ? otInteger : v->kind() == Value::Kind::Float ? otFloat : otString;
                        binds.push_back(bv);
                    }
                    continue;
                }
            }
            if (t.kind == TokenKind::Bind) {
                bool have = false;
                for (auto& x : binds) have |= x.name == t.text;
                if (!have) {
                    if (BindVariable* hb = findBind(t.text)) binds.push_back(*hb);
                }
            }
        }
        out += text_.substr(pos, toks_[e - 1].end - pos);
        return out;
    }

    Value query(const std::string& sql, std::vector<BindVariable>& binds, std::vector<Value>* row, bool single)
    {
        Cursor cursor;
        StatementResult r = c_->execute(sql, binds, cursor);
        RowStore rows;
        rows.reset(r.columns.size());
        size_t n = c_->fetch(cursor, rows, 2);
        c_->closeCursor(cursor);
        if (single && n == 0) throw OracleError::ora(1403, "no data found");
        if (single && n > 1) throw OracleError::ora(1422, "exact fetch returns more than requested number of rows");
        if (n == 0) return Value::null();
        auto cell = [&](size_t col) {
            if (rows.isNull(0, col)) return Value::null();
            std::string t(rows.text(0, col));
            if (r.columns[col].kind == DataKind::Number) {
                if (t.find_first_of(".E") == std::string::npos) return Value::integer(std::stoll(t));
                return Value::floating(std::stod(t[0] == '.' ? "0" + t : t[0] == '-' && t.size() > 1 && t[1] == '.' ? "-0" + t.substr(1) : t));
            }
            return Value::text(t);
        };
        if (row)
            for (size_t col = 0; col < r.columns.size(); ++col) row->push_back(cell(col));
        return r.columns.empty() ? Value::null() : cell(0);
    }

    Value expression(bool run, const std::set<std::string>& terminators)
    {
        auto [b, e] = span(terminators);
        if (!run) return Value::null();
        std::vector<BindVariable> binds;
        return query("SELECT " + sqlText(b, e, binds) + " FROM dual", binds, nullptr, true);
    }

    Value condition(bool run, const std::set<std::string>& terminators)
    {
        auto [b, e] = span(terminators);
        if (!run) return Value::integer(0);
        std::vector<BindVariable> binds;
        return query("SELECT CASE WHEN " + sqlText(b, e, binds) + " THEN 1 ELSE 0 END FROM dual", binds, nullptr, true);
    }

    void sqlStatement(bool run)
    {
        auto [b, e] = span({";"});
        expectSym(";");
        if (!run) return;
        std::vector<BindVariable> binds;
        if (toks_[b].is("SELECT")) {
            // SELECT list INTO targets FROM ...
            size_t into = e;
            int depth = 0;
            for (size_t k = b; k < e; ++k) {
                if (toks_[k].sym("(")) ++depth;
                if (toks_[k].sym(")")) --depth;
                if (depth == 0 && toks_[k].is("INTO")) { into = k; break; }
            }
            if (into == e) throw OracleError::ora(6550, "PLS-00428: an INTO clause is expected in this SELECT statement");
            size_t from = into + 1;
            std::vector<std::string> targets;
            while (from < e && !toks_[from].is("FROM")) {
                if (!toks_[from].sym(",")) targets.push_back((toks_[from].kind == TokenKind::Bind ? ":" : "") + toks_[from].text);
                ++from;
            }
            std::string sql = sqlText(b, into, binds) + " " + sqlText(from, e, binds);
            std::vector<Value> row;
            query(sql, binds, &row, true);
            scopes_.front().vars["SQL%ROWCOUNT"] = Value::integer(1);
            for (size_t k = 0; k < targets.size() && k < row.size(); ++k) {
                if (targets[k][0] == ':') assignBind(targets[k].substr(1), row[k]);
                else if (Value* v = findVar(targets[k])) *v = row[k];
                else throw OracleError::ora(6550, "PLS-00201: identifier '" + targets[k] + "' must be declared");
            }
            return;
        }
        Cursor cursor;
        std::string sql = sqlText(b, e, binds);
        StatementResult r = c_->execute(sql, binds, cursor);
        c_->closeCursor(cursor);
        scopes_.front().vars["SQL%ROWCOUNT"] = Value::integer(r.rowsProcessed);
    }

    std::vector<Value> arguments(bool run, std::vector<std::pair<size_t, size_t>>* spans = nullptr)
    {
        std::vector<Value> args;
        if (!acceptSym("(")) return args;
        if (acceptSym(")")) return args;
        for (;;) {
            if (peek().kind == TokenKind::Word && peek(1).sym("=>")) i_ += 2;  // named notation: by position here
            size_t b = i_;
            Value v = expression(run, {",", ")"});
            if (spans) spans->emplace_back(b, i_);
            args.push_back(v);
            if (acceptSym(")")) break;
            expectSym(",");
        }
        return args;
    }

    void call(bool run)
    {
        std::string owner, procName = name();
        std::string package;
        if (acceptSym(".")) {
            std::string second = name();
            if (acceptSym(".")) {
                owner = procName;
                package = second;
                procName = name();
            } else {
                package = procName;
                procName = second;
            }
        }
        std::vector<Value> args = arguments(run);
        expectSym(";");
        if (!run) return;
        std::string full = package.empty() ? procName : package + "." + procName;
        if (full == "DBMS_OUTPUT.PUT_LINE") { c_->putLine(args.empty() ? std::string() : args[0].asText()); return; }
        if (full == "DBMS_OUTPUT.PUT") { pending_ += args.empty() ? std::string() : args[0].asText(); return; }
        if (full == "DBMS_OUTPUT.NEW_LINE") { c_->putLine(pending_); pending_.clear(); return; }
        if (full == "DBMS_OUTPUT.ENABLE") { c_->enableDbmsOutput(args.empty() || args[0].isNull() ? 1000000 : static_cast<int>(args[0].asInteger())); return; }
        if (full == "DBMS_OUTPUT.DISABLE") return;
        if (full == "DBMS_APPLICATION_INFO.SET_CLIENT_INFO") { c_->context().clientInfo = args.empty() ? "" : args[0].asText(); return; }
        if (package == "DBMS_APPLICATION_INFO") return;
        if (full == "RAISE_APPLICATION_ERROR") {
            long long code = args.empty() ? -20000 : args[0].asInteger();
            if (code > -20000 || code < -20999) throw OracleError::ora(21000, "error number argument to raise_application_error of " + std::to_string(code) + " is out of range");
            throw OracleError::ora(static_cast<int>(-code), args.size() > 1 ? args[1].asText() : std::string());
        }
        if (!package.empty() && owner.empty()) owner = package, package.clear();
        if (owner.empty()) owner = c_->user();
        runStored(owner, procName, args);
    }

    void runStored(const std::string& owner, const std::string& proc, const std::vector<Value>& args)
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(c_->db(), "SELECT text FROM main.sbx_source WHERE owner = ?1 AND name = ?2 AND type = 'PROCEDURE' ORDER BY line",
                           -1, &st, nullptr);
        sqlite3_bind_text(st, 1, owner.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, proc.c_str(), -1, SQLITE_TRANSIENT);
        std::string source;
        while (sqlite3_step(st) == SQLITE_ROW) source += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        if (source.empty())
            throw OracleError::ora(6550, "line 1, column 7:\nPLS-00201: identifier '" + proc + "' must be declared");
        if (++depth_ > 50) throw OracleError::ora(6550, "PLS-00306: recursion too deep in the sandbox interpreter");
        Interpreter inner(c_, source, binds_);
        inner.depth_ = depth_;
        inner.next();  // PROCEDURE
        inner.name();
        std::vector<std::string> params;
        if (inner.acceptSym("(")) {
            for (;;) {
                params.push_back(inner.name());
                while (!inner.peek().sym(",") && !inner.peek().sym(")") && inner.peek().kind != TokenKind::End) inner.next();
                if (inner.acceptSym(")")) break;
                inner.expectSym(",");
            }
        }
        if (args.size() > params.size())
            throw OracleError::ora(6550, "PLS-00306: wrong number or types of arguments in call to '" + proc + "'");
        if (!inner.accept("IS")) inner.expect("AS");
        inner.declSection_ = true;
        try {
            inner.parseCallBody(params, args);
        } catch (const Syntax&) {
            throw OracleError::ora(6575, "Package or function " + proc + " is in an invalid state");
        }
        --depth_;
    }

    SandboxConnection* c_;
    const std::string& text_;
    std::vector<Token> toks_;  // the cursor walks these
    std::vector<BindVariable>* binds_;
    std::vector<Scope> scopes_;
    Syntax lastSyntax_{};
    std::optional<OracleError> lastError_;
    std::string pending_;
    bool declSection_ = false;
    int depth_ = 0;
};

PlsqlSyntaxError position(const std::string& text, size_t offset)
{
    PlsqlSyntaxError e;
    e.line = 1;
    size_t lineStart = 0;
    for (size_t k = 0; k < offset && k < text.size(); ++k)
        if (text[k] == '\n') { ++e.line; lineStart = k + 1; }
    e.position = charOffset(std::string_view(text).substr(lineStart), offset - lineStart) + 1;
    return e;
}

PlsqlSyntaxError toError(const std::string& text, const Unsupported& u)
{
    PlsqlSyntaxError e = position(text, u.offset);
    e.text = "PLS-00999: implementation restriction (may be temporary): " + u.what +
             " are not supported by the sandbox database";
    return e;
}

PlsqlSyntaxError toError(const std::string& text, const Syntax& s)
{
    PlsqlSyntaxError e;
    e.line = 1;
    size_t lineStart = 0;
    for (size_t k = 0; k < s.offset && k < text.size(); ++k)
        if (text[k] == '\n') { ++e.line; lineStart = k + 1; }
    e.position = charOffset(std::string_view(text).substr(lineStart), s.offset - lineStart) + 1;
    e.text = "PLS-00103: Encountered the symbol \"" + (s.found.empty() ? std::string("end-of-file") : s.found) +
             "\" when expecting one of the following: " + s.expected;
    return e;
}

}  // namespace

std::vector<PlsqlSyntaxError> checkUnitSource(const std::string& type, const std::string& source)
{
    Interpreter in(nullptr, source, nullptr);
    try {
        if (type == "PROCEDURE" || type == "FUNCTION") {
            in.unitHeader();
            in.block(false);
            if (in.peek().kind != TokenKind::End) in.fail("end-of-file", in.peek().text);
        } else {
            // packages, types, triggers: the text must at least end with END [name];
            const auto& t = in.tokens();
            size_t n = t.size() - 1;  // End token
            bool ok = n >= 2 && t[n - 1].sym(";") && (t[n - 2].is("END") || (n >= 3 && t[n - 3].is("END")));
            if (type == "TYPE" && n >= 1 && t[n - 1].sym(")")) ok = true;
            if (type == "TYPE" && n >= 2 && t[n - 1].sym(";") && t[n - 2].sym(")")) ok = true;
            if (!ok) {
                in.setIndex(n);
                in.fail("END", "");
            }
        }
    } catch (const Syntax& s) {
        return {toError(source, s)};
    } catch (const Unsupported& u) {
        return {toError(source, u)};
    } catch (const OracleError&) {
    }
    return {};
}

void runPlsqlBlock(SandboxConnection& connection, const std::string& text, std::vector<BindVariable>& binds)
{
    std::string body = text;
    auto toks = tokenize(text).tokens;
    if (!toks.empty() && toks[0].is("CALL")) {
        body = "BEGIN " + text.substr(toks[1].begin) + "; END;";
    }
    Interpreter in(&connection, body, &binds);
    try {
        in.block(false);  // parse first: a block with a syntax error does not run at all
        if (in.peek().kind != TokenKind::End) in.fail("end-of-file", in.peek().text);
    } catch (const Syntax& s) {
        PlsqlSyntaxError e = toError(body, s);
        throw OracleError::ora(6550, "line " + std::to_string(e.line) + ", column " + std::to_string(e.position) + ":\n" + e.text,
                               charOffset(body, s.offset));
    } catch (const Unsupported& u) {
        PlsqlSyntaxError e = toError(body, u);
        throw OracleError::ora(6550, "line " + std::to_string(e.line) + ", column " + std::to_string(e.position) + ":\n" + e.text,
                               charOffset(body, u.offset));
    }
    in.setIndex(0);
    try {
        in.block(true);
    } catch (const Syntax& s) {
        throw OracleError::ora(6550, toError(body, s).text, charOffset(body, s.offset));
    } catch (const ExitLoop&) {
    } catch (const OracleError& e) {
        // An error of a statement run inside the block (or inside a procedure it calls) carries
        // an offset into that statement's text, not into the block: like Oracle, give none.
        if (e.offset() > 0) throw OracleError(e.code(), e.message(), 0);
        throw;
    }
}

}  // namespace tvx::oracle::sandbox
