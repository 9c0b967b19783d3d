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

// t(a, b, ...): a collection of the arguments, or an object whose attributes they are.
PlValue Engine::construct(const TypePtr& declared, const NamePart& call)
{
    TypePtr t = resolveType(declared);
    if (t && t->notInstantiable)
        raise(6550, "PLS-00713: attempting to instantiate a type that is NOT INSTANTIABLE");
    PlValue v = initialValue(t);
    if (Record* r = v.rec()) r->atomicNull = false;
    if (Collection* c = v.ownColl()) {
        c->initialized = true;
        int64_t k = 1;
        for (const Arg& a : call.args) {
            PlValue x = eval(*a.value);
            c->items()[k++] = c->element ? coerce(std::move(x), c->element.get(), a.value->at) : std::move(x);
        }
        return v;
    }
    if (!t->objectName.empty() && constructObject(*this, t, call, v)) return v;
    Record* r = v.rec();
    if (!r || call.args.size() != t->fields.size())
        raise(6550, "PLS-00306: wrong number or types of arguments in call to '" + call.name + "'");
    for (size_t k = 0; k < call.args.size(); ++k)
        r->values[k] = coerce(eval(*call.args[k].value), resolveType(t->fields[k].second).get(), call.args[k].value->at);
    return v;
}

}  // namespace tvx::oracle::sandbox::plsql
