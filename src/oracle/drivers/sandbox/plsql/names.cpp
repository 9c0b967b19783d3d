// Names in PL/SQL expressions: variables, record fields, collection elements and methods,
// cursor attributes, package members, subprogram calls, and what is left: SQL functions.
#include <cmath>
#include <string_view>

#include "oracle/drivers/sandbox/functions/interval_values.h"
#include "oracle/drivers/sandbox/functions/oracle_format.h"
#include "oracle/drivers/sandbox/plsql/compact_rows.h"
#include "oracle/drivers/sandbox/plsql/runtime.h"
#include "oracle/drivers/sandbox/store/sandbox_lob.h"

namespace tvx::oracle::sandbox::plsql {

int compareValues(Engine& en, const PlValue& a, const PlValue& b);

Entry* Engine::lookupIn(Scope* s, const std::string& name)
{
    for (; s; s = s->parent) {
        auto it = s->names.find(name);
        if (it != s->names.end()) return &it->second;
    }
    return nullptr;
}

Entry* Engine::lookupQualified(const std::string& label, const std::string& name)
{
    if (frames_.empty()) return nullptr;
    Scope* inner = nullptr;
    for (Scope* s = frame().scope; s; inner = s, s = s->parent) {
        if (s->label != label) continue;
        auto it = s->names.find(name);
        if (it != s->names.end()) return &it->second;
        // a subprogram's name qualifies its declarations too, which live in the body's scope
        if (inner && inner->label.empty()) {
            it = inner->names.find(name);
            if (it != inner->names.end()) return &it->second;
        }
        return nullptr;
    }
    return nullptr;
}

// A function called from SQL resolves its parameters' types before any frame is entered.
Entry* Engine::lookup(const std::string& name) { return frames_.empty() ? nullptr : lookupIn(frame().scope, name); }

namespace {

CollectionKey keyOf(Engine& en, const Collection& c, const PlValue& v)
{
    if (v.isNull()) en.raise(6502, "PL/SQL: numeric or value error: NULL index table key value");
    if (c.byText) return v.asText();
    return v.asInteger();
}

PlValue cursorAttribute(Engine& en, CursorState* c, const std::string& attr)
{
    if (attr == "ISOPEN") return PlValue::boolean(c && c->open);
    if (!c || !c->open) en.raise(1001, "invalid cursor");
    if (attr == "ROWCOUNT") return PlValue::integer(c->rowCount);
    if (!c->fetchedAny) return {};
    if (attr == "FOUND") return PlValue::boolean(c->lastFound);
    if (attr == "NOTFOUND") return PlValue::boolean(!c->lastFound);
    en.raise(6550, "PLS-00208: identifier '" + attr + "' is not a legal cursor attribute");
}

PlValue sqlAttribute(Engine& en, const std::string& attr)
{
    long long n = en.sqlRowCount();
    if (attr == "ISOPEN") return PlValue::boolean(false);
    if (n < 0) return {};
    if (attr == "ROWCOUNT") return PlValue::integer(n);
    if (attr == "FOUND") return PlValue::boolean(n > 0);
    if (attr == "NOTFOUND") return PlValue::boolean(n == 0);
    en.raise(6550, "PLS-00208: identifier '" + attr + "' is not a legal cursor attribute");
}

}  // namespace

// Methods of a collection: COUNT, FIRST, LAST, NEXT, PRIOR, EXISTS, DELETE, EXTEND, TRIM, LIMIT.
// `holder` is the collection's value: DELETE, EXTEND and TRIM change its own copy.
static bool collectionMethod(Engine& en, PlValue& holder, const NamePart& p, PlValue& out)
{
    const Collection& c = *holder.coll();
    const std::string& m = p.name;
    auto arg = [&](size_t i) { return i < p.args.size() ? en.eval(*p.args[i].value) : PlValue(); };
    auto toValue = [&](const std::optional<CollectionKey>& k) {
        if (!k) return PlValue();
        return std::holds_alternative<int64_t>(*k) ? PlValue::integer(std::get<int64_t>(*k)) : PlValue::text(std::get<std::string>(*k));
    };
    if (m == "COUNT") { out = PlValue::integer(static_cast<int64_t>(c.size())); return true; }
    if (m == "LIMIT") { out = PlValue(); return true; }
    if (m == "FIRST" || m == "LAST") {
        PlValue r = toValue(m == "FIRST" ? c.first() : c.last());
        out = std::move(r);
        return true;
    }
    if (m == "NEXT" || m == "PRIOR" || m == "EXISTS") {
        PlValue k = arg(0);
        if (k.isNull()) { out = m == "EXISTS" ? PlValue::boolean(false) : PlValue(); return true; }
        CollectionKey key = c.byText ? CollectionKey(k.asText()) : CollectionKey(k.asInteger());
        PlValue r = m == "EXISTS" ? PlValue::boolean(c.contains(key)) : toValue(m == "NEXT" ? c.next(key) : c.prior(key));
        out = std::move(r);
        return true;
    }
    if (m != "DELETE" && m != "EXTEND" && m != "TRIM") return false;
    std::vector<PlValue> args;
    for (size_t i = 0; i < p.args.size(); ++i) args.push_back(arg(i));
    if (m == "DELETE" && args.empty()) {
        holder.ownColl()->clear();  // compact rows are dropped, not opened first
        out = PlValue();
        return true;
    }
    Collection::Items& items = holder.ownColl()->items();
    if (m == "DELETE") {
        const PlValue& a = args[0];
        const PlValue& b = args.size() > 1 ? args[1] : a;
        auto lo = items.lower_bound(c.byText ? CollectionKey(a.asText()) : CollectionKey(a.asInteger()));
        auto hi = items.upper_bound(c.byText ? CollectionKey(b.asText()) : CollectionKey(b.asInteger()));
        if (lo != items.end() && (hi == items.end() || lo->first < hi->first)) items.erase(lo, hi);
    } else if (m == "EXTEND") {
        int64_t n = args.empty() ? 1 : args[0].asInteger();
        int64_t last = items.empty() ? 0 : std::get<int64_t>(items.rbegin()->first);
        // a record's fields are there to be set; an object stays atomically NULL; EXTEND(n, i)
        // appends copies of element i
        PlValue added;
        const TypeSpec* et = c.element.get();
        if (args.size() > 1) {
            auto from = items.find(CollectionKey(args[1].asInteger()));
            if (from == items.end()) en.raise(6533, "Subscript beyond count");
            added = from->second;
        } else if (et && et->base == TypeSpec::Base::Record && et->objectName.empty()) {
            added = en.initialValue(std::const_pointer_cast<TypeSpec>(c.element));
        }
        for (int64_t k = 1; k <= n; ++k) items[last + k] = added.deepCopy();
    } else {
        int64_t n = args.empty() ? 1 : args[0].asInteger();
        if (n > static_cast<int64_t>(items.size())) en.raise(6533, "Subscript beyond count");
        for (int64_t k = 0; k < n; ++k) items.erase(std::prev(items.end()));
    }
    out = PlValue();
    return true;
}

// Reading an element that is not there: a nested table or VARRAY read outside 1 .. COUNT is
// ORA-06533, a deleted element or an absent key ORA-01403.
[[noreturn]] static void missingElement(Engine& en, const Collection& c, const CollectionKey& key)
{
    const auto* at = std::get_if<int64_t>(&key);
    auto last = c.last();
    if (c.dense && at && (*at < 1 || !last || *at > std::get<int64_t>(*last)))
        en.raise(6533, "Subscript beyond count");
    en.raise(1403, "no data found");
}

// The element of `holder` at `index`. A read of compact rows makes the element in `scratch`;
// `create` adds a missing element of an associative array.
static PlValue* element(Engine& en, PlValue& holder, const PlValue& index, bool create, bool writing, PlValue& scratch)
{
    const Collection& c = *holder.coll();
    CollectionKey key = keyOf(en, c, index);
    if (!writing && c.compact()) {
        PlValue found;
        if (!c.get(key, found)) missingElement(en, c, key);
        scratch = std::move(found);
        return &scratch;
    }
    Collection& own = writing ? *holder.ownColl() : const_cast<Collection&>(c);  // a read leaves it as it is
    auto it = own.items().find(key);
    if (it == own.items().end()) {
        if (!create) missingElement(en, own, key);
        if (own.dense) en.raise(6533, "Subscript beyond count");
        PlValue init = own.element ? en.initialValue(std::const_pointer_cast<TypeSpec>(own.element)) : PlValue();
        it = own.items().emplace(key, init).first;
    }
    return &it->second;
}

// A field of an element of compact rows read without making the element: r(i).name in a loop.
// False when the rows are not compact records with that field or have no such element.
static bool compactField(Engine& en, const Collection& c, const PlValue& index, const std::string& field, PlValue& out)
{
    const CompactRows* rows = c.compact();
    int column = rows && rows->records() ? rows->column(field) : -1;
    if (column < 0) return false;
    CollectionKey key = keyOf(en, c, index);
    const auto* i = std::get_if<int64_t>(&key);
    if (!i || *i < 1 || static_cast<uint64_t>(*i) > rows->size()) return false;
    PlValue cell = rows->cell(static_cast<size_t>(*i - 1), static_cast<size_t>(column));
    out = std::move(cell);
    return true;
}

// Follows parts [from, end) of a name from a value: fields, elements, methods.
// `writing`: the name is assigned to or called as a statement (c.DELETE, r(i).proc): each
// collection on the way gets a copy of its own before anything in it changes.
static PlValue* walk(Engine& en, PlValue* v, const std::vector<NamePart>& parts, size_t from, bool create, PlValue& scratch,
                     bool writing = false)
{
    writing = writing || create;
    for (size_t k = from; k < parts.size(); ++k) {
        const NamePart& p = parts[k];
        if (create && (v->isNull() || (v->rec() && v->rec()->atomicNull)))
            en.raise(6530, "Reference to uninitialized composite");
        if (v->kind() == PlValue::Kind::Record) {
            PlValue* f = v->rec()->field(p.name);
            if (!f && !v->rec()->objectType.empty()) {
                if (v->rec()->atomicNull) en.raise(30625, "method dispatch on NULL SELF argument is disallowed");
                scratch = callMethod(en, *v, p);
                v = &scratch;
                continue;
            }
            if (!f) en.raise(6550, "PLS-00302: component '" + p.name + "' must be declared");
            v = f;
            if (!p.call) continue;  // rec.coll(i) goes on to the element
        }
        if (v->kind() == PlValue::Kind::Collection) {
            if (!v->coll()->initialized) en.raise(6531, "Reference to uninitialized collection");
            if (collectionMethod(en, *v, p, scratch)) return &scratch;
            if (p.call && p.args.size() == 1) {
                PlValue index = en.eval(*p.args[0].value);
                bool field = !writing && k + 1 < parts.size() && !parts[k + 1].call;
                if (field && compactField(en, *v->coll(), index, parts[k + 1].name, scratch)) {
                    v = &scratch;
                    ++k;
                    continue;
                }
                v = element(en, *v, index, create, writing, scratch);
                continue;
            }
        }
        en.raise(6550, "PLS-00302: component '" + p.name + "' must be declared");
    }
    return v;
}

// What follows a call: f().COUNT, f().field, f()(2) parsed as f(...).
static PlValue afterCall(Engine& en, PlValue v, const std::vector<NamePart>& parts, size_t from)
{
    if (from >= parts.size()) return v;
    PlValue scratch;
    return *walk(en, &v, parts, from, false, scratch);
}

// type(args).rest, type.static_method(args).rest: an object type's constructor or static method
static bool objectTypeCall(Engine& en, const std::vector<NamePart>& parts, PlValue& out)
{
    TypePtr t = en.storedType(parts[0].name);
    if (!t || t->objectName.empty()) return false;
    PlValue v = parts[0].call ? en.construct(t, parts[0]) : callStatic(en, t->objectName, parts[1]);
    PlValue scratch;
    out = *walk(en, &v, parts, parts[0].call ? 1 : 2, false, scratch);
    return true;
}

PlValue* Engine::lvalue(const Expr& e, TypePtr* type)
{
    if (e.kind == Expr::Kind::Bind) {
        PlValue* v = bindValue(e.op, e.parts.empty() ? std::string() : e.parts[0].name, true);
        if (!v) raise(6550, "PLS-00049: bad bind variable '" + e.op + "'");
        return v;
    }
    if (e.kind != Expr::Kind::Name) raise(6550, "PLS-00363: expression cannot be used as an assignment target");
    const NamePart& first = e.parts[0];
    Entry* en = lookup(first.name);
    size_t from = 0;
    if (!en && e.parts.size() > 1 && !first.call) {
        // label.variable
        en = lookupQualified(first.name, e.parts[1].name);
        if (en && en->kind == Entry::Kind::Var) {
            if (en->var.constant) raise(6550, "PLS-00363: expression '" + e.parts[1].name + "' cannot be used as an assignment target");
            if (type && e.parts.size() == 2 && !e.parts[1].call) *type = en->var.type;
            PlValue scratch;
            if (!e.parts[1].call) return walk(*this, &en->var.value, e.parts, 2, true, scratch);
        }
        en = nullptr;
    }
    if (!en && e.parts.size() > 1) {
        // pkg.variable
        PackageState* pkg = package(c_.user(), first.name, false);
        if (pkg) {
            auto it = pkg->scope.names.find(e.parts[1].name);
            if (it != pkg->scope.names.end()) en = &it->second;
            from = 1;
        }
    }
    if (!en || en->kind != Entry::Kind::Var) raise(6550, "PLS-00201: identifier '" + first.name + "' must be declared");
    if (en->var.constant) raise(6550, "PLS-00363: expression '" + first.name + "' cannot be used as an assignment target");
    PlValue* v = &en->var.value;
    if (first.call && from == 0) {
        // coll(i) := ...
        const Collection* c = v->coll();
        if (!c) raise(6550, "PLS-00222: no function with name '" + first.name + "' exists in this scope");
        if (!c->initialized) raise(6531, "Reference to uninitialized collection");
        if (type && c->element) *type = std::const_pointer_cast<TypeSpec>(c->element);
        PlValue scratch;
        v = element(*this, *v, eval(*first.args.at(0).value), true, true, scratch);
        PlValue s2;
        return walk(*this, v, e.parts, 1, true, s2);
    }
    // pkg.coll(i) := ...: the member's own part carries the index
    bool indexed = from == 1 && e.parts[1].call && v->coll();
    if (type && e.parts.size() == from + 1)
        *type = !indexed ? en->var.type : v->coll()->element ? std::const_pointer_cast<TypeSpec>(v->coll()->element) : nullptr;
    PlValue scratch;
    return walk(*this, v, e.parts, indexed ? from : from + 1, true, scratch);
}

void Engine::assign(const Expr& target, PlValue v)
{
    if (target.kind == Expr::Kind::Bind && target.parts.empty() && frame().binds) {
        for (auto& b : *frame().binds) {
            if (upperAscii(b.name) != target.op) continue;
            std::string f = dateFormat();
            switch (v.kind()) {
            case PlValue::Kind::Null: b.value = Value::null(); break;
            case PlValue::Kind::Integer: b.value = Value::integer(v.asInteger()); break;
            case PlValue::Kind::Number: b.value = Value::floating(v.asDouble()); break;
            case PlValue::Kind::Date: b.value = b.type == otDate ? Value::date(v.rawText()) : Value::text(v.asText(f)); break;
            default: b.value = Value::text(v.asText(f));
            }
            if (b.lob) assignLob(*b.lob, v.asText(f));
            return;
        }
        raise(6550, "PLS-00049: bad bind variable '" + target.op + "'");
    }
    TypePtr type;
    PlValue* dst = lvalue(target, &type);
    if (dst->kind() == PlValue::Kind::Record && v.kind() == PlValue::Kind::Record && !type) {
        *dst = v.deepCopy();
        return;
    }
    *dst = coerce(std::move(v), type.get(), target.at);
}

PlValue Engine::coerce(PlValue v, const TypeSpec* t, size_t at)
{
    if (t && t->ranged && !v.isNull()) {
        PlValue r = coerce(std::move(v), nullptr, at);
        TypeSpec plain = *t;
        plain.ranged = false;
        r = coerce(std::move(r), &plain, at);
        if (r.asDouble() < t->rangeLow || r.asDouble() > t->rangeHigh) raiseValueError("");
        return r;
    }
    using B = TypeSpec::Base;
    if (!t) return v.deepCopy();
    if (v.isNull()) {
        if (t->notNull) raiseValueError("");
        if (t->base == B::Record || t->base == B::Table) return initialValue(std::make_shared<TypeSpec>(*t));
        return v;
    }
    switch (t->base) {
    case B::Number:
        if (v.kind() == PlValue::Kind::Text) return PlValue::number(v.asDouble());
        if (v.kind() == PlValue::Kind::Boolean || v.kind() == PlValue::Kind::Date) raise(6550, "PLS-00382: expression is of wrong type");
        return v;
    case B::Integer:
        if (v.kind() == PlValue::Kind::Boolean || v.kind() == PlValue::Kind::Date) raise(6550, "PLS-00382: expression is of wrong type");
        if (v.kind() == PlValue::Kind::Integer) return v;
        return PlValue::number(std::round(v.asDouble()));
    case B::Text:
    case B::Lob: {
        if (v.kind() == PlValue::Kind::Boolean) raise(6550, "PLS-00382: expression is of wrong type");
        if (t->interval) return intervalValue(v, *t);
        PlValue r = v.kind() == PlValue::Kind::Text ? v : PlValue::text(v.asText(dateFormat()));
        if (t->length > 0 && t->name == "RAW") {
            if (r.rawText().size() > 2 * static_cast<size_t>(t->length)) raiseValueError(": raw variable length too long");
        } else if (t->length > 0 && charOffset(r.rawText(), r.rawText().size()) > t->length) {
            raiseValueError(": character string buffer too small");
        }
        return r;
    }
    case B::Date: {
        if (v.kind() == PlValue::Kind::Date) return v;
        if (v.kind() != PlValue::Kind::Text) raise(6550, "PLS-00382: expression is of wrong type");
        if (looksLikeIsoDate(v.rawText())) return PlValue::date(v.rawText().substr(0, 19));
        try {
            return PlValue::date(isoDate(parseDate(v.rawText(), dateFormat())));
        } catch (const FormatError& fe) {
            raise(fe.code, fe.message);
        }
    }
    case B::Boolean:
        if (v.kind() != PlValue::Kind::Boolean) raise(6550, "PLS-00382: expression is of wrong type");
        return v;
    case B::Table: {
        PlValue r = v.deepCopy();
        if (Collection* c = r.ownColl(); c && c->typeName == kCollectType) {
            c->typeName = t->storedName;
            c->element = t->element ? resolveType(t->element) : nullptr;
            for (auto& item : c->items()) item.second = coerce(std::move(item.second), c->element.get(), at);
        }
        return r;
    }
    default: return v.deepCopy();
    }
}

// A value for an INTERVAL variable: an interval (or its text, as TO_DSINTERVAL / TO_YMINTERVAL
// read it) shown with the variable's precisions.
PlValue Engine::intervalValue(const PlValue& v, const TypeSpec& t)
{
    bool yearMonth = t.interval == 'Y';
    std::optional<Interval> i = v.kind() == PlValue::Kind::Text ? parseInterval(v.rawText()) : std::nullopt;
    if (!i && v.kind() == PlValue::Kind::Text) i = textToInterval(v.rawText(), yearMonth);
    if (!i || i->yearMonth != yearMonth) raise(6550, "PLS-00382: expression is of wrong type");
    try {
        return PlValue::text(formatInterval(*i, t.leading, yearMonth ? 0 : t.fraction));
    } catch (const FormatError& fe) {
        raise(fe.code, fe.message);
    }
}

PlValue Engine::initialValue(const TypePtr& declared)
{
    TypePtr t = resolveType(declared);
    if (!t) return {};
    if (t->base == TypeSpec::Base::Record) {
        auto r = std::make_shared<Record>();
        r->objectType = t->objectName;
        r->atomicNull = !t->objectName.empty();
        for (size_t k = 0; k < t->fields.size(); ++k) {
            const auto& [n, ft] = t->fields[k];
            r->names.push_back(n);
            const Expr* init = k < t->fieldDefaults.size() ? t->fieldDefaults[k].get() : nullptr;
            r->values.push_back(init ? coerce(eval(*init), resolveType(ft).get(), init->at) : initialValue(ft));
        }
        return PlValue::record(r);
    }
    if (t->base == TypeSpec::Base::Table) {
        auto c = std::make_shared<Collection>();
        c->byText = t->indexByText;
        if (t->indexKey) {
            TypePtr key = resolveType(t->indexKey);
            c->byText = key && key->base == TypeSpec::Base::Text;
        }
        c->dense = t->dense;
        c->element = t->element ? resolveType(t->element) : nullptr;
        c->initialized = !t->dense;  // a nested table or VARRAY is atomically NULL until constructed
        c->typeName = t->storedName;
        return PlValue::collection(c);
    }
    if (t->base == TypeSpec::Base::RefCursor) return PlValue::cursor(std::make_shared<CursorState>());
    return {};
}

PlValue* Engine::bindValue(const std::string& name, const std::string& field, bool create)
{
    for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
        TriggerRow* tr = (*it)->trigger;
        if (tr && !field.empty() && (name == tr->newName || name == tr->oldName)) {
            Record* r = (name == tr->newName ? tr->newRow : tr->oldRow).get();
            if (!r) return nullptr;
            PlValue* v = r->field(field);
            if (!v) raise(6550, "PLS-00049: bad bind variable '" + name + "." + field + "'");
            if (create && name == tr->oldName) raise(4085, "cannot change the value of an OLD reference variable");
            return v;
        }
        if ((*it)->binds && field.empty()) {
            static thread_local PlValue scratch;
            for (auto& b : *(*it)->binds) {
                if (upperAscii(b.name) != name) continue;
                const Value& v = b.value;
                if (b.lob) scratch = PlValue::text(b.lob->isInitialized() ? b.lob->read() : std::string());
                else if (v.kind() == Value::Kind::Integer) scratch = PlValue::integer(v.asInteger());
                else if (v.kind() == Value::Kind::Float) scratch = PlValue::number(v.asFloat());
                else if (v.kind() == Value::Kind::Date) scratch = PlValue::date(v.asText());
                else if (v.isNull()) scratch = PlValue();
                else if (b.type == otInteger || b.type == otFloat) {
                    auto n = toNumber(v.asText());
                    scratch = n ? PlValue::number(*n) : PlValue::text(v.asText());
                } else scratch = PlValue::text(v.asText());
                return &scratch;
            }
            raise(1008, "not all variables bound");
        }
    }
    return nullptr;
}

PlValue Engine::callNamed(const Expr& e, size_t, bool wantValue)
{
    const auto& parts = e.parts;
    const NamePart& first = parts[0];
    if (e.builtin) {
        PlValue r;
        if (callBuiltin(first.name, first, r)) {
            e.builtin = true;
            return r;
        }
    }
    if (!e.attribute.empty()) {
        if (parts.size() == 1 && first.name == "SQL" && e.attribute.rfind("BULK_", 0) == 0) return bulkAttribute(*this, e);
        if (parts.size() == 1 && first.name == "SQL") return sqlAttribute(*this, e.attribute);
        Entry* en = lookup(first.name);
        if (en && en->kind == Entry::Kind::Cursor) return cursorAttribute(*this, en->cursor.get(), e.attribute);
        if (en && en->kind == Entry::Kind::Var && en->var.value.kind() == PlValue::Kind::Cursor)
            return cursorAttribute(*this, en->var.value.cur(), e.attribute);
        raise(6550, "PLS-00201: identifier '" + first.name + "' must be declared");
    }
    if (parts.size() == 1 && (first.name == "UPDATING" || first.name == "INSERTING" || first.name == "DELETING") &&
        (first.call || !lookup(first.name)))
        if (auto r = triggerPredicate(first)) return *r;
    if (parts.size() == 1 && first.name.rfind("ORA_", 0) == 0 && !lookup(first.name))
        if (auto r = ddlEventAttribute(*this, first)) return *r;
    Entry* en = lookup(first.name);
    size_t from = 1;
    if (!en && parts.size() >= 2 && !first.call) {
        en = lookupQualified(first.name, parts[1].name);
        from = 2;
        if (en && en->kind != Entry::Kind::Var) en = nullptr;
    }
    if (en) {
        if (en->kind == Entry::Kind::Var) {
            const NamePart& head = parts[from - 1];  // var, var(i), label.var, label.var(i)
            PlValue* v = &en->var.value;
            PlValue scratch;
            PlValue headElement;
            if (head.call) {
                if (v->kind() != PlValue::Kind::Collection) raise(6550, "PLS-00222: no function with name '" + head.name + "' exists in this scope");
                if (!v->coll()->initialized) raise(6531, "Reference to uninitialized collection");
                PlValue index = eval(*head.args.at(0).value);
                bool field = wantValue && from < parts.size() && !parts[from].call;
                if (field && compactField(*this, *v->coll(), index, parts[from].name, headElement))
                    return *walk(*this, &headElement, parts, from + 1, false, scratch);
                v = element(*this, *v, index, false, !wantValue, headElement);
            }
            return *walk(*this, v, parts, from, false, scratch, !wantValue);
        }
        if (en->kind == Entry::Kind::Subs) {
            SubRef ref = chooseOverload(*en, first, wantValue || parts.size() > 1);
            return afterCall(*this, invoke(ref, first.args, first.at, wantValue || parts.size() > 1), parts, 1);
        }
        if (en->kind == Entry::Kind::Type && en->type) {
            // a collection's or record's constructor (qualified expression): t(1, 2, 3), r(a => 1)
            TypeSpec::Base base = resolveType(en->type)->base;
            if (base != TypeSpec::Base::Table && base != TypeSpec::Base::Record)
                raise(6550, "PLS-00222: no function with name '" + first.name + "' exists in this scope");
            return construct(en->type, first);
        }
        raise(6550, "PLS-00201: identifier '" + first.name + "' must be declared");
    }
    if (first.name == "SQLCODE" && parts.size() == 1) {
        if (!currentError_) return PlValue::integer(0);
        if (currentError_->userId && currentError_->code == 1) return PlValue::integer(1);
        return PlValue::integer(currentError_->code == 1403 ? 100 : -currentError_->code);
    }
    if (first.name == "SQLERRM" && parts.size() == 1) {
        if (first.call && !first.args.empty()) {
            int64_t code = eval(*first.args[0].value).asInteger();
            if (code == 0) return PlValue::text("ORA-0000: normal, successful completion");
            if (code == 100) code = -1403;
            return PlValue::text(oracleMessage(static_cast<int>(-code), ""));
        }
        if (!currentError_) return PlValue::text("ORA-0000: normal, successful completion");
        if (currentError_->userId && currentError_->code == 1) return PlValue::text("User-Defined Exception");
        return PlValue::text(currentError_->message);
    }
    // f(args).rest: a function's result, a collection's method or element, a record's field
    if (parts.size() >= 2 && first.call)
        if (auto stored = findStored(c_.user(), first.name)) return afterCall(*this, invoke(*stored, first.args, first.at, true), parts, 1);
    // pkg.member, owner.pkg.member, owner.proc
    if (parts.size() >= 2) {
        std::string pkgOwner = c_.user(), pkgName = first.name;
        size_t member = 1;
        PlValue r;
        if (supplied(first.name, parts[1].name, parts[1], r)) return r;
        if (parts.size() >= 3 && supplied(parts[1].name, parts[2].name, parts[2], r)) return r;
        PackageState* pkg = package(pkgOwner, pkgName, false);
        if (!pkg && parts.size() >= 3 && loadUnit(first.name, parts[1].name, "PACKAGE")) {
            if (!mayExecute(first.name, parts[1].name))
                raise(6550, "PLS-00201: identifier '" + first.name + "." + parts[1].name + "' must be declared");
            pkg = package(first.name, parts[1].name, false);
            member = 2;
        }
        if (pkg) {
            const NamePart& m = parts[member];
            Scope* where = pkg == frame().package ? &pkg->privateScope : &pkg->scope;
            Entry* me = lookupIn(where, m.name);
            if (!me) raise(6550, "PLS-00302: component '" + m.name + "' must be declared");
            if (me->kind == Entry::Kind::Var) {
                PlValue scratch;
                // pkg.coll(i): the member's own part carries the index
                bool indexed = m.call && me->var.value.kind() == PlValue::Kind::Collection;
                return *walk(*this, &me->var.value, parts, indexed ? member : member + 1, false, scratch, !wantValue);
            }
            if (me->kind == Entry::Kind::Subs) {
                bool more = parts.size() > member + 1;
                SubRef ref = chooseOverload(*me, m, wantValue || more);
                return afterCall(*this, invoke(ref, m.args, m.at, wantValue || more), parts, member + 1);
            }
            if (me->kind == Entry::Kind::Type && m.call && parts.size() == member + 1) {
                // the package's collection or record type: its constructor, seen from the package
                Frame declaring;
                declaring.unit = pkg->spec;
                declaring.package = pkg;
                declaring.scope = &pkg->scope;
                declaring.label = pkg->owner + "." + pkg->name;
                TypePtr t;
                {
                    FrameGuard g(*this, declaring);
                    t = resolveType(me->type);
                }
                return construct(t, m);
            }
            raise(6550, "PLS-00302: component '" + m.name + "' must be declared");
        }
        if (PlValue r; objectTypeCall(*this, parts, r)) return r;
        if (TypePtr st = parts.size() == 2 && parts[1].call ? suppliedType(first.name + "." + parts[1].name) : nullptr)
            return construct(st, parts[1]);
        if (auto stored = findStored(first.name, parts[1].name)) {
            if (!mayExecute(first.name, parts[1].name))
                raise(6550, "PLS-00201: identifier '" + first.name + "." + parts[1].name + "' must be declared");
            return invoke(*stored, parts[1].args, parts[1].at, wantValue);
        }
    } else {
        if (auto stored = findStored(c_.user(), first.name)) return invoke(*stored, first.args, first.at, wantValue);
        if (TypePtr st = storedType(first.name)) return construct(st, first);
        PlValue r;
        if (supplied("", first.name, first, r)) return r;
        if (callBuiltin(first.name, first, r)) {
            e.builtin = true;
            return r;
        }
    }
    if (!wantValue) raise(6550, "PLS-00201: identifier '" + first.name + "' must be declared");
    // what is left is SQL: SYSDATE, USER, seq.NEXTVAL, TO_CHAR(d, fmt) ...
    std::string text;
    for (size_t k = 0; k < parts.size(); ++k) text += (k ? "." : "") + parts[k].name;
    std::vector<PlValue> args;
    for (const NamePart& p : parts)
        for (const Arg& a : p.args) args.push_back(eval(*a.value));
    if (first.call || parts.back().call) {
        text += "(";
        for (size_t k = 0; k < args.size(); ++k) text += (k ? ", :P" : ":P") + std::to_string(k + 1);
        text += ")";
    }
    try {
        return evalSqlFunction(text, args);
    } catch (const OracleError& err) {
        if (err.code() == 904 || err.code() == 942 || err.code() == 2289)
            raise(6550, "PLS-00201: identifier '" + text.substr(0, text.find('(')) + "' must be declared");
        throw;
    }
}

PlValue Engine::evalSqlFunction(const std::string& text, const std::vector<PlValue>& args)
{
    std::vector<BindVariable> binds = toBinds(args);
    for (size_t k = 0; k < binds.size(); ++k) binds[k].name = "P" + std::to_string(k + 1);
    CursorState cs;
    openCursor(cs, "SELECT " + text + " FROM dual", binds);
    std::vector<PlValue> row;
    bool got = fetchRow(cs, row);
    closeCursor(cs);
    return got && !row.empty() ? row[0] : PlValue();
}

bool Engine::callBuiltin(const std::string& fullName, const NamePart& p, PlValue& r)
{
    if (!p.call) return false;
    // string_view compares lengths first: most names are told apart without reading them
    const std::string_view name = fullName;
    size_t n = p.args.size();
    auto arg = [&](size_t i) { return eval(*p.args[i].value); };
    if (name == "REGEXP_LIKE" && (n == 2 || n == 3)) {
        // a condition in PL/SQL; SQL's function answers 1 or 0
        std::vector<PlValue> vals;
        std::string text = "REGEXP_LIKE(";
        for (size_t i = 0; i < n; ++i) {
            vals.push_back(arg(i));
            text += (i ? ", :P" : ":P") + std::to_string(i + 1);
        }
        PlValue v = evalSqlFunction(text + ")", vals);
        r = v.isNull() ? PlValue() : PlValue::boolean(v.asInteger() != 0);
        return true;
    }
    if ((name == "CARDINALITY" || name == "SET") && n == 1) return collectionFunction(*this, fullName, arg(0), r);
    if (name == "NVL" && n == 2) {
        PlValue a = arg(0);
        r = a.isNull() ? arg(1) : a;
        return true;
    }
    if ((name == "UPPER" || name == "LOWER") && n == 1) {
        PlValue a = arg(0);
        std::string s = a.asText(dateFormat());
        bool ascii = true;
        for (char ch : s) ascii &= static_cast<unsigned char>(ch) < 0x80;
        if (!ascii) {
            r = evalSqlFunction(fullName + "(:P1)", {a});
            return true;
        }
        for (char& ch : s) ch = name == "UPPER" ? static_cast<char>(std::toupper(ch)) : static_cast<char>(std::tolower(ch));
        r = PlValue::text(s);
        return true;
    }
    if (name == "LENGTH" && n == 1) {
        PlValue a = arg(0);
        if (a.isNull()) r = PlValue();
        else {
            std::string s = a.asText(dateFormat());
            r = PlValue::integer(charOffset(s, s.size()));
        }
        return true;
    }
    if ((name == "MOD" || name == "ABS" || name == "TO_NUMBER" || name == "TO_CHAR") && n >= 1) {
        PlValue a = arg(0);
        if (name == "MOD" && n == 2) {
            PlValue b = arg(1);
            if (a.kind() == PlValue::Kind::Integer && b.kind() == PlValue::Kind::Integer) {
                r = b.asInteger() == 0 ? a : PlValue::integer(a.asInteger() % b.asInteger());
                return true;
            }
            r = evalSqlFunction("MOD(:P1, :P2)", {a, b});
            return true;
        }
        if (n != 1) {
            std::vector<PlValue> vals = {a};
            std::string text = fullName + "(:P1";
            for (size_t i = 1; i < n; ++i) {
                vals.push_back(arg(i));
                text += ", :P" + std::to_string(i + 1);
            }
            r = evalSqlFunction(text + ")", vals);
            return true;
        }
        if (name == "ABS") r = a.isNull() ? a : a.kind() == PlValue::Kind::Integer ? PlValue::integer(std::llabs(a.asInteger())) : PlValue::number(std::fabs(a.asDouble()));
        else if (name == "TO_NUMBER") r = a.isNull() ? a : a.isNumeric() ? a : PlValue::number(a.asDouble());
        else r = PlValue::text(a.asText(dateFormat()));
        return true;
    }
    return false;
}

}  // namespace tvx::oracle::sandbox::plsql
