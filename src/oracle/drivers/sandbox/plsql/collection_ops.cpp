// The multiset operators and conditions of nested tables. Elements compare as values; two
// NULL elements count as equal, as Oracle's DISTINCT and SET() treat them.
#include "oracle/drivers/sandbox/plsql/runtime.h"

namespace tvx::oracle::sandbox::plsql {

int compareValues(Engine& en, const PlValue& a, const PlValue& b);

namespace {

bool same(Engine& e, const PlValue& a, const PlValue& b)
{
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    return compareValues(e, a, b) == 0;
}

// The elements in index order; nullopt for an atomically NULL collection.
std::optional<std::vector<PlValue>> elements(Engine& e, const PlValue& v)
{
    const Collection* c = v.coll();
    if (!c) {
        if (v.isNull()) return std::nullopt;
        e.raise(6550, "PLS-00306: wrong number or types of arguments in call to 'MULTISET'");
    }
    if (!c->initialized) return std::nullopt;
    std::vector<PlValue> out;
    out.reserve(c->size());
    c->forEach([&](const CollectionKey&, const PlValue& x) { out.push_back(x); });
    return out;
}

std::vector<PlValue> distinct(Engine& e, const std::vector<PlValue>& in)
{
    std::vector<PlValue> out;
    for (const PlValue& x : in) {
        bool seen = false;
        for (const PlValue& y : out) seen = seen || same(e, x, y);
        if (!seen) out.push_back(x);
    }
    return out;
}

// Takes one element equal to x out of `pool`; false when there is none.
bool takeOne(Engine& e, std::vector<PlValue>& pool, const PlValue& x)
{
    for (auto it = pool.begin(); it != pool.end(); ++it)
        if (same(e, *it, x)) {
            pool.erase(it);
            return true;
        }
    return false;
}

// Records, and objects without a MAP or ORDER method, cannot be compared: an operator that
// compares them fails as Oracle's does, naming it (MULTISET EXCEPT is MULTISET_EXCEPT_ALL).
void requireComparable(Engine& e, std::string op, const std::optional<std::vector<PlValue>>& items)
{
    const Record* r = nullptr;
    for (size_t k = 0; items && k < items->size() && !r; ++k) r = (*items)[k].rec();
    if (!r || (!r->objectType.empty() && comparisonMethod(e, r->objectType).sub)) return;
    if (op.rfind("MULTISET ", 0) == 0 && op.find(" ALL") == std::string::npos && op.find(" DISTINCT") == std::string::npos) op += " ALL";
    for (char& c : op) c = c == ' ' ? '_' : c;
    e.raise(6550, "PLS-00306: wrong number or types of arguments in call to '" + op + "'");
}

// A collection of a's type holding `items`; an atomically NULL one when `items` is none.
PlValue like(const PlValue& a, const std::optional<std::vector<PlValue>>& items)
{
    auto c = std::make_shared<Collection>();
    if (const Collection* from = a.coll()) {
        c->element = from->element;
        c->dense = from->dense;
        c->typeName = from->typeName;
    }
    c->initialized = items.has_value();
    if (items) {
        int64_t k = 1;
        for (const PlValue& x : *items) c->items()[k++] = x.deepCopy();
    }
    return PlValue::collection(c);
}

}  // namespace

PlValue collectionOperator(Engine& e, const std::string& op, const PlValue& a, const PlValue& b)
{
    if (op == "MEMBER" || op == "NOT MEMBER") {
        auto items = elements(e, b);
        if (!items || a.isNull()) return {};
        bool sawNull = false;
        for (const PlValue& x : *items) {
            if (x.isNull()) sawNull = true;
            else if (compareValues(e, a, x) == 0) return PlValue::boolean(op == "MEMBER");
        }
        return sawNull ? PlValue() : PlValue::boolean(op != "MEMBER");
    }
    auto x = elements(e, a), y = elements(e, b);
    if (op == "=" || op == "<>") {
        // nested tables are equal when they hold the same elements, in any order; a NULL
        // element leaves the answer unknown
        if (!x || !y) return {};
        if (x->size() != y->size()) return PlValue::boolean(op == "<>");
        auto hasNull = [](const std::vector<PlValue>& v) { return std::any_of(v.begin(), v.end(), [](const PlValue& p) { return p.isNull(); }); };
        if (hasNull(*x) || hasNull(*y)) return {};
        bool equal = true;
        for (const PlValue& v : *x) equal = equal && takeOne(e, *y, v);
        return PlValue::boolean(equal == (op == "="));
    }
    if (op == "SUBMULTISET" || op == "NOT SUBMULTISET") {
        if (!x || !y) return {};
        bool sub = true;
        for (const PlValue& v : *x) sub = sub && takeOne(e, *y, v);
        return PlValue::boolean(sub == (op == "SUBMULTISET"));
    }
    if (op.rfind("MULTISET ", 0) != 0) e.raise(6550, "PLS-00306: wrong number or types of arguments in call to '" + op + "'");
    if (op != "MULTISET UNION" && op != "MULTISET UNION ALL") {
        requireComparable(e, op, x);
        requireComparable(e, op, y);
    }
    if (!x || !y) return like(a, std::nullopt);
    std::vector<PlValue> out;
    if (op.find("UNION") != std::string::npos) {
        out = *x;
        out.insert(out.end(), y->begin(), y->end());
    } else if (op == "MULTISET EXCEPT DISTINCT") {
        // every element the second holds goes, however often the first holds it
        for (const PlValue& v : distinct(e, *x)) {
            std::vector<PlValue> pool = *y;
            if (!takeOne(e, pool, v)) out.push_back(v);
        }
    } else {
        bool intersect = op.find("INTERSECT") != std::string::npos;
        for (const PlValue& v : *x)
            if (takeOne(e, *y, v) == intersect) out.push_back(v);
    }
    if (op.find("DISTINCT") != std::string::npos) out = distinct(e, out);
    return like(a, out);
}

PlValue collectionCondition(Engine& e, const std::string& op, const PlValue& c)
{
    auto items = elements(e, c);
    if (!items) return {};
    bool negated = op.find(" NOT ") != std::string::npos;
    bool holds = op.find("EMPTY") != std::string::npos ? items->empty() : distinct(e, *items).size() == items->size();
    return PlValue::boolean(holds != negated);
}

bool collectionFunction(Engine& e, const std::string& name, const PlValue& c, PlValue& result)
{
    if (!c.coll() && !c.isNull()) return false;
    auto items = elements(e, c);
    if (name == "SET") requireComparable(e, name, items);
    if (name == "CARDINALITY") result = items ? PlValue::integer(static_cast<int64_t>(items->size())) : PlValue();
    else result = like(c, items ? std::optional<std::vector<PlValue>>(distinct(e, *items)) : std::nullopt);
    return true;
}

}  // namespace tvx::oracle::sandbox::plsql
