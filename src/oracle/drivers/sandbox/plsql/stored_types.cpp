// Types created with CREATE TYPE: objects (records with a constructor), nested tables and
// VARRAYs of the schema, usable in any unit and as the rows of TABLE(f(...)).
#include "oracle/drivers/sandbox/plsql/runtime.h"

namespace tvx::oracle::sandbox::plsql {

TypePtr Engine::storedType(const std::string& dotted)
{
    if (TypePtr t = suppliedType(dotted)) return t;
    size_t dot = dotted.find('.');
    std::string owner = dot == std::string::npos ? c_.user() : dotted.substr(0, dot);
    std::string name = dot == std::string::npos ? dotted : dotted.substr(dot + 1);
    if (name.find('.') != std::string::npos) return nullptr;
    auto u = loadUnit(owner, name, "TYPE");
    if (!u || u->decls.empty()) return nullptr;
    if (owner != c_.user() && !mayExecute(owner, name)) return nullptr;
    const TypePtr& t = u->decls[0].type;
    if (t->base == TypeSpec::Base::Record && t->objectName.empty()) t->objectName = owner + "." + name;
    if (t->base == TypeSpec::Base::Record) inheritAttributes(*this, owner + "." + name, *t);
    if (t->base == TypeSpec::Base::Table && t->storedName.empty()) t->storedName = owner + "." + name;
    return t;
}

namespace {

// The index an association names: `7 => x`, `'key' => x`, or `k => x` with k a variable in scope.
PlValue associationIndex(Engine& en, const Arg& a)
{
    if (a.key) return en.eval(*a.key);
    Expr variable;
    variable.kind = Expr::Kind::Name;
    variable.at = a.value->at;
    variable.parts.push_back(NamePart{a.name, false, {}, a.value->at});
    return en.eval(variable);
}

}  // namespace

// t(a, b, ...): a collection of the arguments; t(1 => a, 5 => b) and t('k' => a): the elements at
// those indexes, as a qualified expression of an associative array (or a sparse table) builds them.
void Engine::constructCollection(Collection& c, const NamePart& call)
{
    c.initialized = true;
    int64_t next = 1;
    for (const Arg& a : call.args) {
        PlValue x = eval(*a.value);
        if (c.element) x = coerce(std::move(x), c.element.get(), a.value->at);
        if (!a.key && a.name.empty()) {
            c.items()[next++] = std::move(x);
            continue;
        }
        PlValue index = associationIndex(*this, a);
        if (index.isNull()) raise(6502, "PL/SQL: numeric or value error: NULL index table key value");
        if (c.byText) c.items()[index.asText()] = std::move(x);
        else c.items()[index.asInteger()] = std::move(x);
    }
}

// rec_t(a, b) by position, rec_t(b => 2, a => 1) by field name; a field not named keeps its default.
void Engine::constructRecord(const TypeSpec& t, Record& r, const NamePart& call)
{
    bool named = !call.args.empty() && !call.args[0].name.empty();
    if (!named && call.args.size() != t.fields.size())
        raise(6550, "PLS-00306: wrong number or types of arguments in call to '" + call.name + "'");
    for (size_t k = 0; k < call.args.size(); ++k) {
        const Arg& a = call.args[k];
        size_t field = k;
        if (named) {
            field = t.fields.size();
            for (size_t f = 0; f < t.fields.size(); ++f)
                if (t.fields[f].first == a.name) field = f;
            if (a.name.empty() || field == t.fields.size())
                raise(6550, "PLS-00306: wrong number or types of arguments in call to '" + call.name + "'");
        }
        r.values[field] = coerce(eval(*a.value), resolveType(t.fields[field].second).get(), a.value->at);
    }
}

// t(a, b, ...): a collection of the arguments, or an object or record whose attributes they are.
PlValue Engine::construct(const TypePtr& declared, const NamePart& call)
{
    TypePtr t = resolveType(declared);
    if (t && t->notInstantiable)
        raise(6550, "PLS-00713: attempting to instantiate a type that is NOT INSTANTIABLE");
    PlValue v = initialValue(t);
    if (Record* r = v.rec()) r->atomicNull = false;
    if (Collection* c = v.ownColl()) {
        constructCollection(*c, call);
        return v;
    }
    if (!t->objectName.empty() && constructObject(*this, t, call, v)) return v;
    Record* r = v.rec();
    if (!r) raise(6550, "PLS-00306: wrong number or types of arguments in call to '" + call.name + "'");
    constructRecord(*t, *r, call);
    return v;
}

}  // namespace tvx::oracle::sandbox::plsql
