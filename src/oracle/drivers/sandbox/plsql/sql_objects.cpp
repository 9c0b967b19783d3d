// Object types in SQL: constructors, member and static methods, and the MAP value SQL orders
// instances by, called with the values SQL passes.
#include "oracle/drivers/sandbox/plsql/composite_values.h"
#include "oracle/drivers/sandbox/plsql/runtime.h"
#include "oracle/drivers/sandbox/plsql/sqlite_values.h"

namespace tvx::oracle::sandbox::plsql {
namespace {

std::shared_ptr<const Unit> bodyIfAny(Engine& e, const std::string& objectType)
{
    size_t dot = objectType.find('.');
    return e.loadUnit(objectType.substr(0, dot), objectType.substr(dot + 1), "TYPE BODY");
}

std::string shortName(const std::string& dotted) { return dotted.substr(dotted.rfind('.') + 1); }

}  // namespace

PlValue sqlConstruct(Engine& e, const TypePtr& t, std::vector<PlValue> args)
{
    if (t->notInstantiable) e.raise(22826, "cannot construct an instance of a non instantiable type");
    PlValue v = e.initialValue(t);
    if (Collection* c = v.ownColl()) {
        c->initialized = true;
        int64_t k = 1;
        for (PlValue& a : args) c->items()[k++] = c->element ? e.coerce(std::move(a), c->element.get(), 0) : std::move(a);
        return v;
    }
    Record* r = v.rec();
    r->atomicNull = false;
    if (auto body = bodyIfAny(e, t->objectName)) {
        if (const Subprogram* m = typeMethod(*body, "", args.size(), Subprogram::Method::Constructor)) {
            std::vector<PlValue> outs;
            args.insert(args.begin(), v);
            e.invokeValues(SubRef{m, nullptr, body, nullptr}, std::move(args), false, &outs);
            return outs.at(0);
        }
    }
    if (args.size() != r->values.size()) e.raise(2315, "incorrect number of arguments for default constructor");
    for (size_t k = 0; k < args.size(); ++k) r->values[k] = e.coerce(std::move(args[k]), e.resolveType(t->fields[k].second).get(), 0);
    return v;
}

PlValue sqlMethod(Engine& e, const PlValue& self, const std::string& name, std::vector<PlValue> args)
{
    InheritedMethod m = findInherited(e, self.rec()->objectType, [&](const Unit& body) {
        return typeMethod(body, name, args.size(), Subprogram::Method::Member);
    });
    if (!m.sub || !m.sub->function) e.raise(904, "\"" + name + "\": invalid identifier");
    args.insert(args.begin(), self);
    return e.invokeValues(SubRef{m.sub, nullptr, m.body, nullptr}, std::move(args), true, nullptr);
}

PlValue sqlStatic(Engine& e, const std::string& objectType, const std::string& name, std::vector<PlValue> args)
{
    InheritedMethod m = findInherited(e, objectType, [&](const Unit& body) {
        return typeMethod(body, name, args.size(), Subprogram::Method::Static);
    });
    if (!m.sub || !m.sub->function) e.raise(904, "\"" + shortName(objectType) + "\".\"" + name + "\": invalid identifier");
    return e.invokeValues(SubRef{m.sub, nullptr, m.body, nullptr}, std::move(args), true, nullptr);
}

std::optional<PlValue> sqlSortKey(Engine& e, const PlValue& v)
{
    const Record* r = v.rec();
    if (!r || r->objectType.empty()) return std::nullopt;
    InheritedMethod map = findInherited(e, r->objectType, [](const Unit& body) { return typeMethod(body, "", 0, Subprogram::Method::Map); });
    if (!map.sub) return std::nullopt;
    return e.invokeValues(SubRef{map.sub, nullptr, map.body, nullptr}, {v}, true, nullptr);
}

std::string objectColumnHeading(Engine& e, const std::string& type, const std::string& column)
{
    TypePtr t;
    try {
        t = e.storedType(type);
    } catch (const PlError&) {
        return {};  // a type that does not compile heads its column by name alone
    } catch (const OracleError&) {
        return {};
    }
    if (!t || t->objectName.empty()) return {};
    auto r = std::make_shared<Record>();
    for (const auto& f : t->fields) r->names.push_back(f.first);
    return compositeHeading(PlValue::record(r), column);
}

}  // namespace tvx::oracle::sandbox::plsql
