// Object subtypes (CREATE TYPE ... UNDER parent): the supertype's attributes come first, a method
// not in the subtype's body is the nearest supertype's (OVERRIDING ones replace it), and an
// instance keeps its own type whatever a variable declares, so calls dispatch on it. x IS OF
// (t) and TREAT(x AS t) ask it.
#include "oracle/drivers/sandbox/plsql.h"
#include "oracle/drivers/sandbox/plsql/runtime.h"
#include "oracle/drivers/sandbox/sandbox_connection.h"

namespace tvx::oracle::sandbox::plsql {

std::string supertypeOf(Engine& e, const std::string& objectType)
{
    TypePtr t = e.storedType(objectType);
    if (!t || t->supertype.empty()) return "";
    if (t->supertype.find('.') != std::string::npos) return t->supertype;
    return objectType.substr(0, objectType.find('.')) + "." + t->supertype;
}

void inheritAttributes(Engine& e, const std::string& objectType, TypeSpec& t)
{
    if (t.supertype.empty() || t.inherited) return;
    t.inherited = true;
    std::string parent = t.supertype.find('.') != std::string::npos ? t.supertype
                                                                    : objectType.substr(0, objectType.find('.')) + "." + t.supertype;
    TypePtr p = e.storedType(parent);
    if (!p || p->base != TypeSpec::Base::Record) e.raise(6550, "PLS-00201: identifier '" + t.supertype + "' must be declared");
    t.fields.insert(t.fields.begin(), p->fields.begin(), p->fields.end());
}

InheritedMethod findInherited(Engine& e, std::string objectType, const std::function<const Subprogram*(const Unit&)>& pick)
{
    for (int depth = 0; !objectType.empty() && depth < 64; ++depth) {
        size_t dot = objectType.find('.');
        if (auto body = e.loadUnit(objectType.substr(0, dot), objectType.substr(dot + 1), "TYPE BODY"))
            if (const Subprogram* m = pick(*body)) return {m, body};
        objectType = supertypeOf(e, objectType);
    }
    return {};
}

namespace {

// OWNER.NAME of the object type `written` names, as the unit running sees it.
std::string objectTypeNamed(Engine& e, const std::string& written)
{
    TypePtr t = e.storedType(written);
    if (!t || t->objectName.empty()) e.raise(6550, "PLS-00201: identifier '" + written + "' must be declared");
    return t->objectName;
}

bool isOfType(Engine& e, std::string type, const std::string& wanted, bool only)
{
    for (int depth = 0; !type.empty() && depth < 64; ++depth) {
        if (type == wanted) return true;
        if (only) return false;
        type = supertypeOf(e, type);
    }
    return false;
}

}  // namespace

bool instanceOfType(Engine& e, const PlValue& v, const std::string& type, bool only)
{
    const Record* r = v.rec();
    return r && !r->atomicNull && isOfType(e, r->objectType, objectTypeNamed(e, type), only);
}

// TREAT(x AS t).m(...) as a statement: m dispatched on the instance's own type, which must be t's.
void treatCall(Engine& e, const Expr& x)
{
    PlValue v = e.eval(*x.kids[0]);
    if (!instanceOfType(e, v, x.parts[0].name, false)) e.raise(30625, "method dispatch on NULL SELF argument is disallowed");
    objectTypeOperator(e, x, std::move(v));
}

void superCall(Engine& e, const Expr& x)
{
    PlValue self = e.eval(*x.kids[0]);
    const Record* r = self.rec();
    if (!r || r->atomicNull || r->objectType.empty()) e.raise(30625, "method dispatch on NULL SELF argument is disallowed");
    const NamePart& call = x.parts[1];
    InheritedMethod m = findInherited(e, objectTypeNamed(e, x.parts[0].name), [&](const Unit& body) {
        return typeMethod(body, call.name, call.args.size(), Subprogram::Method::Member);
    });
    if (!m.sub) e.raise(6550, "PLS-00302: component '" + call.name + "' must be declared");
    e.invoke(SubRef{m.sub, nullptr, m.body, nullptr}, call.args, call.at, false, &self);
    e.assign(*x.kids[0], std::move(self));
}

PlValue objectTypeOperator(Engine& e, const Expr& x, PlValue v)
{
    const Record* r = v.rec();
    if (v.isNull() || (r && r->atomicNull)) return {};
    if (!r || r->objectType.empty()) e.raise(6550, "PLS-00382: expression is of wrong type");
    if (x.op == "IS OF" || x.op == "IS NOT OF") {
        bool any = false;
        for (const NamePart& t : x.parts) any = any || isOfType(e, r->objectType, objectTypeNamed(e, t.name), t.call);
        return PlValue::boolean(any != (x.op == "IS NOT OF"));
    }
    std::string as = objectTypeNamed(e, x.parts[0].name);
    if (!isOfType(e, r->objectType, as, false)) {
        if (x.op == "TREAT") return {};
        e.raise(6550, "PLS-00382: expression is of wrong type");
    }
    size_t from = 1;
    if (x.op == "AS" && x.parts.size() > 1 && (x.parts[1].call || !v.rec()->field(x.parts[1].name))) {
        // (SELF AS t).m(...), or .m with no parentheses: t's m, or the nearest of its supertypes',
        // not the instance's own
        const NamePart& call = x.parts[1];
        InheritedMethod m = findInherited(e, as, [&](const Unit& body) {
            return typeMethod(body, call.name, call.args.size(), Subprogram::Method::Member);
        });
        if (!m.sub) e.raise(6550, "PLS-00302: component '" + call.name + "' must be declared");
        v = e.invoke(SubRef{m.sub, nullptr, m.body, nullptr}, call.args, call.at, m.sub->function, &v);
        from = 2;
    }
    // TREAT(...).attribute.method(...)
    for (size_t k = from; k < x.parts.size(); ++k) {
        Record* rec = v.rec();
        if (!rec || rec->atomicNull) e.raise(6530, "Reference to uninitialized composite");
        const NamePart& p = x.parts[k];
        PlValue* f = p.call ? nullptr : rec->field(p.name);
        PlValue next = f ? *f : callMethod(e, v, p);
        v = std::move(next);
    }
    return v;
}

namespace {

// The text of the type written at byte `at` of `text`: up to the next ',' or ')' outside parentheses.
std::string typeText(const std::string& text, size_t at)
{
    TokenList list = tokenize(std::string_view(text).substr(at));
    int depth = 0;
    size_t end = 0;
    for (const Token& k : list.tokens) {
        if (k.kind == TokenKind::End || (depth == 0 && (k.sym(",") || k.sym(")")))) break;
        depth += k.sym("(") ? 1 : k.sym(")") ? -1 : 0;
        end = k.end;
    }
    return text.substr(at, end);
}

std::string attributeColumns(Engine& e, const std::string& objectType, int depth)
{
    TypePtr t = e.storedType(objectType);
    size_t dot = objectType.find('.');
    auto unit = t && depth < 64 ? e.loadUnit(objectType.substr(0, dot), objectType.substr(dot + 1), "TYPE") : nullptr;
    if (!unit || t->base != TypeSpec::Base::Record) return "";
    std::string parent = supertypeOf(e, objectType);
    std::string out = parent.empty() ? "" : attributeColumns(e, parent, depth + 1);
    size_t inherited = parent.empty() ? 0 : e.storedType(parent)->fields.size();
    for (size_t k = inherited; k < t->fields.size(); ++k)
        out += (out.empty() ? "" : ", ") + t->fields[k].first + " " + typeText(unit->text, t->fields[k].second->at);
    return out;
}

}  // namespace

}  // namespace tvx::oracle::sandbox::plsql

namespace tvx::oracle::sandbox {

std::string objectAttributeColumns(SandboxConnection& connection, const std::string& name)
{
    plsql::Engine& e = connection.plsqlEngine();
    plsql::TypePtr t = e.storedType(name);
    if (!t || t->objectName.empty()) return "";
    return plsql::attributeColumns(e, t->objectName, 0);
}

}  // namespace tvx::oracle::sandbox
