// The compiler's name check: a call or an assignment to a name that is declared nowhere (not in
// the unit, not a stored unit, not a supplied package) is a PLS-00201 error at its place.
#include <sqlite3.h>

#include <set>

#include "oracle/drivers/sandbox/plsql/checker.h"
#include "oracle/drivers/sandbox/plsql/parser.h"

namespace tvx::oracle::sandbox::plsql {

namespace {

class Checker {
public:
    Checker(sqlite3* db, const std::string& owner, const Unit& u) : db_(db), owner_(owner), u_(u) {}

    void declared(const std::vector<Declaration>& decls)
    {
        for (const Declaration& d : decls) {
            names_.insert(d.name);
            for (const Param& p : d.params) names_.insert(p.name);
            if (d.sub) subprogram(*d.sub);
        }
    }
    void subprogram(const Subprogram& s)
    {
        names_.insert(s.name);
        for (const Param& p : s.params) names_.insert(p.name);
        if (s.block) block(*s.block);
    }
    void block(const Block& b)
    {
        declared(b.decls);
        pending_.push_back(&b);
    }
    // Names first, then the statements: a local subprogram may be called before its body.
    void checkAll()
    {
        for (size_t k = 0; k < pending_.size(); ++k) {
            const Block& b = *pending_[k];
            statements(b.body);
            for (const Handler& h : b.handlers) statements(h.body);
        }
    }
    std::vector<std::pair<size_t, std::string>> errors;
    std::set<std::string> names_;

private:
    void statements(const StmtList& list)
    {
        for (const auto& s : list) statement(*s);
    }
    void statement(const Stmt& s)
    {
        if (!s.var.empty() && (s.kind == Stmt::Kind::ForRange || s.kind == Stmt::Kind::ForCursor)) names_.insert(s.var);
        if ((s.kind == Stmt::Kind::Call || s.kind == Stmt::Kind::Assign) && s.target && s.target->kind == Expr::Kind::Name)
            name(*s.target, s.at);
        for (const auto& b : s.branches) statements(b);
        statements(s.body);
        if (s.block) {
            declared(s.block->decls);
            statements(s.block->body);
            for (const Handler& h : s.block->handlers) statements(h.body);
        }
    }
    void name(const Expr& e, size_t statementAt)
    {
        const std::string& first = e.parts[0].name;
        if (names_.count(first) || known(first, e.parts.size() > 1)) return;
        errors.emplace_back(e.parts[0].at, "PLS-00201: identifier '" + first + "' must be declared");
        errors.emplace_back(statementAt, "PL/SQL: Statement ignored");
    }
    bool known(const std::string& n, bool qualified)
    {
        static const std::set<std::string> builtin = {"RAISE_APPLICATION_ERROR", "DBMS_OUTPUT", "DBMS_LOB", "DBMS_STATS",
                                                      "DBMS_APPLICATION_INFO", "DBMS_LOCK", "DBMS_SESSION", "UTL_RAW",
                                                      "DBMS_UTILITY", "SYS", "PUBLIC", "STANDARD"};
        if (builtin.count(n)) return true;
        sqlite3_stmt* st = nullptr;
        const char* sql = qualified ? "SELECT 1 FROM main.sbx_objects WHERE (owner = ?1 AND object_name = ?2) OR "
                                      "EXISTS (SELECT 1 FROM main.sbx_users WHERE username = ?2)"
                                    : "SELECT 1 FROM main.sbx_objects WHERE owner = ?1 AND object_name = ?2";
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            return true;  // nothing to check against
        }
        sqlite3_bind_text(st, 1, owner_.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, n.c_str(), -1, SQLITE_TRANSIENT);
        bool found = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        return found;
    }

    sqlite3* db_;
    std::string owner_;
    const Unit& u_;
    std::vector<const Block*> pending_;
};

}  // namespace

std::vector<std::pair<size_t, std::string>> checkNames(sqlite3* db, const std::string& owner, const std::string& type,
                                                       const std::string& source)
{
    std::unique_ptr<Unit> u;
    try {
        u = parseUnit(type, source);
    } catch (const ParseError&) {
        return {};
    }
    Checker c(db, owner, *u);
    if (u->sub) {
        c.names_.insert(u->name);
        c.subprogram(*u->sub);
    }
    if (type == "PACKAGE BODY") {
        // the package's public names count too
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT text FROM main.sbx_source WHERE owner = ?1 AND name = ?2 AND type = 'PACKAGE' ORDER BY line",
                           -1, &st, nullptr);
        sqlite3_bind_text(st, 1, owner.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, u->name.c_str(), -1, SQLITE_TRANSIENT);
        std::string spec;
        while (sqlite3_step(st) == SQLITE_ROW) spec += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        try {
            if (!spec.empty()) c.declared(parseUnit("PACKAGE", spec)->decls);
        } catch (const ParseError&) {
        }
    }
    c.declared(u->decls);
    if (u->block) c.block(*u->block);
    c.checkAll();
    return c.errors;
}

}  // namespace tvx::oracle::sandbox::plsql
