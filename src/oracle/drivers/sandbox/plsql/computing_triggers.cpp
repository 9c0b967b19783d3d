// Row triggers that only compute: assignments, IF and CASE, RAISE, over :NEW, :OLD, their own
// variables and operators. No SQL and no calls, so nothing outside the row (a sequence, output,
// a package's state) can tell when each one ran.
#include <set>

#include "oracle/drivers/sandbox/plsql/row_capture.h"

namespace tvx::oracle::sandbox::plsql {

namespace {

struct Computing {
    std::set<std::string> names;  // the trigger's variables; NEW and OLD as WHEN names them

    bool expr(const Expr* e) const
    {
        if (!e) return true;
        if (e->kind == Expr::Kind::SqlFragment || !e->attribute.empty()) return false;
        if (e->kind == Expr::Kind::Name && (e->parts.empty() || !names.count(e->parts[0].name))) return false;
        for (const NamePart& p : e->parts)
            if (p.call || !p.args.empty()) return false;
        for (const ExprPtr& k : e->kids)
            if (!expr(k.get())) return false;
        return true;
    }

    bool list(const StmtList& body)
    {
        for (const auto& s : body)
            if (!stmt(*s)) return false;
        return true;
    }

    bool stmt(const Stmt& s)
    {
        using K = Stmt::Kind;
        switch (s.kind) {
        case K::Null:
        case K::Raise: return true;
        case K::Assign: return expr(s.target.get()) && expr(s.value.get());
        case K::If:
        case K::Case:
            if (!expr(s.value.get())) return false;
            for (const ExprPtr& c : s.conditions)
                if (!expr(c.get())) return false;
            for (const StmtList& b : s.branches)
                if (!list(b)) return false;
            return true;
        case K::Block: return s.block && block(*s.block);
        default: return false;
        }
    }

    bool block(const Block& b)
    {
        for (const Declaration& d : b.decls) {
            using D = Declaration::Kind;
            if (d.kind != D::Variable && d.kind != D::Constant && d.kind != D::Exception) return false;
            if (!expr(d.init.get())) return false;
            names.insert(d.name);
        }
        if (!list(b.body)) return false;
        for (const Handler& h : b.handlers)
            if (!list(h.body)) return false;
        return true;
    }
};

}  // namespace

bool onlyComputes(const std::vector<LoadedTrigger>& triggers)
{
    for (const LoadedTrigger& t : triggers) {
        const TriggerInfo& tr = t.unit->trigger;
        if (tr.compound) return false;  // its sections share state with the statement's others
        Computing c;
        c.names = {tr.newName, tr.oldName};
        if (!c.expr(tr.when.get()) || !t.unit->block || !c.block(*t.unit->block)) return false;
    }
    return true;
}

}  // namespace tvx::oracle::sandbox::plsql
