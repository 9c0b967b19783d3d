// Object types' methods, from the TYPE BODY: MEMBER subprograms called on an instance (SELF),
// STATIC ones called on the type, user-defined constructors, and the MAP or ORDER method that
// compares two instances.
#include <set>

#include "oracle/drivers/sandbox/plsql/runtime.h"

namespace tvx::oracle::sandbox::plsql {

int compareValues(Engine& en, const PlValue& a, const PlValue& b);

namespace {

using Names = std::set<std::string>;

// Inside a method an attribute's or a member method's bare name is SELF's (`x` reads as
// `SELF.x`), a static method's the type's, unless a parameter or a declaration hides it.
struct SelfQualifier {
    const Names& attributes;  // with the member methods
    const Names& statics;
    const std::string& type;

    void expr(Expr* e, const Names& hidden) const
    {
        if (!e) return;
        if (e->kind == Expr::Kind::Name && !e->parts.empty() && !hidden.count(e->parts[0].name)) {
            const NamePart& first = e->parts[0];
            bool attribute = attributes.count(first.name) > 0, method = statics.count(first.name) > 0;
            if (attribute || method) {
                NamePart q;
                q.name = attribute ? "SELF" : type;
                q.at = first.at;
                e->parts.insert(e->parts.begin(), std::move(q));
            }
        }
        for (NamePart& p : e->parts)
            for (Arg& a : p.args) expr(a.value.get(), hidden);
        for (ExprPtr& k : e->kids) expr(k.get(), hidden);
    }

    void block(Block& b, Names hidden) const
    {
        for (Declaration& d : b.decls) {
            hidden.insert(d.name);
            expr(d.init.get(), hidden);
        }
        list(b.body, hidden);
        for (Handler& h : b.handlers) list(h.body, hidden);
    }

    void list(StmtList& l, const Names& hidden) const
    {
        for (auto& s : l) stmt(*s, hidden);
    }

    void stmt(Stmt& s, const Names& hidden) const
    {
        for (Expr* e : {s.target.get(), s.value.get(), s.low.get(), s.high.get(), s.collection.get()}) expr(e, hidden);
        for (auto* v : {&s.conditions, &s.usingArgs, &s.fetchInto, &s.sql.into})
            for (ExprPtr& e : *v) expr(e.get(), hidden);
        for (StmtList& b : s.branches) list(b, hidden);
        Names inner = hidden;
        if (!s.var.empty() && (s.kind == Stmt::Kind::ForRange || s.kind == Stmt::Kind::ForCursor)) inner.insert(s.var);
        list(s.body, inner);
        if (s.block) block(*s.block, hidden);
    }
};

std::pair<std::string, std::string> splitName(const std::string& dotted)
{
    size_t dot = dotted.find('.');
    return {dotted.substr(0, dot), dotted.substr(dot + 1)};
}

// The method of `body` named `name` (any name: empty) of the kind asked for (MEMBER stands for
// MAP and ORDER too) that takes `args` arguments, SELF aside.
const Subprogram* findMethod(const Unit& body, const std::string& name, size_t args, Subprogram::Method want)
{
    using M = Subprogram::Method;
    for (const Declaration& d : body.decls) {
        const Subprogram& s = *d.sub;
        M kind = s.method == M::Map || s.method == M::Order ? M::Member : s.method;
        if ((!name.empty() && d.name != name) || kind != want) continue;
        size_t first = want == M::Static ? 0 : 1, required = first;
        for (size_t k = first; k < s.params.size(); ++k) required += !s.params[k].defaultValue;
        if (args + first >= required && args + first <= s.params.size()) return &s;
    }
    return nullptr;
}

const Subprogram* comparer(const Unit& body, Subprogram::Method kind)
{
    for (const Declaration& d : body.decls)
        if (d.sub->method == kind) return d.sub.get();
    return nullptr;
}

}  // namespace

const Subprogram* typeMethod(const Unit& body, const std::string& name, size_t args, Subprogram::Method want)
{
    return want == Subprogram::Method::Map ? comparer(body, want) : findMethod(body, name, args, want);
}

// Methods other than STATIC take SELF first (IN for functions, IN OUT for procedures and
// constructors); a constructor runs as a procedure whose result is SELF.
void prepareTypeBody(Engine& e, Unit& body)
{
    TypePtr spec = e.storedType(body.owner + "." + body.name);
    Names members, statics, none;
    if (spec) {
        for (const auto& f : spec->fields) members.insert(f.first);
        members.insert(spec->memberMethods.begin(), spec->memberMethods.end());
        statics.insert(spec->staticMethods.begin(), spec->staticMethods.end());
    }
    for (const Declaration& d : body.decls)
        if (d.sub->method != Subprogram::Method::Constructor)
            (d.sub->method == Subprogram::Method::Static ? statics : members).insert(d.name);
    // and the supertypes' methods, called by their bare names too
    for (std::string t = supertypeOf(e, body.owner + "." + body.name); !t.empty(); t = supertypeOf(e, t))
        if (TypePtr parent = e.storedType(t)) {
            members.insert(parent->memberMethods.begin(), parent->memberMethods.end());
            statics.insert(parent->staticMethods.begin(), parent->staticMethods.end());
        }
    for (Declaration& d : body.decls) {
        Subprogram& s = *d.sub;
        using M = Subprogram::Method;
        if (s.method == M::Constructor) s.function = false;
        bool hasSelf = !s.params.empty() && s.params[0].name == "SELF";
        if (s.method != M::Static && !hasSelf) {
            Param self;
            self.name = "SELF";
            self.out = !s.function;
            self.type = std::make_shared<TypeSpec>();
            self.type->base = TypeSpec::Base::Named;
            self.type->name = body.owner + "." + body.name;
            s.params.insert(s.params.begin(), std::move(self));
        }
        if (!s.block) continue;
        Names hidden;
        for (const Param& p : s.params) hidden.insert(p.name);
        SelfQualifier{s.method == M::Static ? none : members, statics, body.name}.block(*s.block, hidden);
    }
}

std::shared_ptr<const Unit> typeBodyOf(Engine& e, const std::string& objectType)
{
    auto [owner, name] = splitName(objectType);
    auto body = e.loadUnit(owner, name, "TYPE BODY");
    if (!body) e.raise(6550, "PLS-00302: component of type '" + name + "' must be declared: the type has no body");
    return body;
}

PlValue callMethod(Engine& e, PlValue& self, const NamePart& call)
{
    InheritedMethod m = findInherited(e, self.rec()->objectType, [&](const Unit& body) {
        return findMethod(body, call.name, call.args.size(), Subprogram::Method::Member);
    });
    if (!m.sub) e.raise(6550, "PLS-00302: component '" + call.name + "' must be declared");
    return e.invoke(SubRef{m.sub, nullptr, m.body, nullptr}, call.args, call.at, m.sub->function, &self);
}

PlValue callStatic(Engine& e, const std::string& objectType, const NamePart& call)
{
    InheritedMethod m = findInherited(e, objectType, [&](const Unit& body) {
        return findMethod(body, call.name, call.args.size(), Subprogram::Method::Static);
    });
    if (!m.sub) e.raise(6550, "PLS-00302: component '" + call.name + "' must be declared");
    return e.invoke(SubRef{m.sub, nullptr, m.body, nullptr}, call.args, call.at, m.sub->function);
}

// A user-defined constructor taking these arguments: SELF starts with every attribute NULL.
bool constructObject(Engine& e, const TypePtr& t, const NamePart& call, PlValue& result)
{
    auto [owner, name] = splitName(t->objectName);
    auto body = e.loadUnit(owner, name, "TYPE BODY");
    if (!body) return false;
    const Subprogram* m = findMethod(*body, "", call.args.size(), Subprogram::Method::Constructor);
    if (!m) return false;
    result = e.initialValue(t);
    result.rec()->atomicNull = false;
    e.invoke(SubRef{m, nullptr, body, nullptr}, call.args, call.at, false, &result);
    return true;
}

InheritedMethod comparisonMethod(Engine& e, const std::string& objectType)
{
    return findInherited(e, objectType, [](const Unit& body) {
        const Subprogram* m = comparer(body, Subprogram::Method::Map);
        return m ? m : comparer(body, Subprogram::Method::Order);
    });
}

// Two instances compared: by their MAP values, or by what ORDER answers; PL/SQL knows no other way.
int compareObjects(Engine& e, const PlValue& a, const PlValue& b)
{
    InheritedMethod found = comparisonMethod(e, a.rec()->objectType);
    if (!found.sub) e.raise(6550, "PLS-00526: A MAP or ORDER function is required for comparing objects in PL/SQL");
    const Subprogram* map = found.sub->method == Subprogram::Method::Map ? found.sub : nullptr;
    SubRef ref{found.sub, nullptr, found.body, nullptr};
    if (map) {
        PlValue x = e.invokeValues(ref, {a}, true, nullptr), y = e.invokeValues(ref, {b}, true, nullptr);
        if (x.isNull() || y.isNull()) return x.isNull() == y.isNull() ? 0 : x.isNull() ? 1 : -1;
        return compareValues(e, x, y);
    }
    PlValue r = e.invokeValues(ref, {a, b}, true, nullptr);
    double d = r.isNull() ? 0 : r.asDouble();
    return d < 0 ? -1 : d > 0;
}

}  // namespace tvx::oracle::sandbox::plsql
