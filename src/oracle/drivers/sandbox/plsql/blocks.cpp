// Blocks: elaborating declarations into a scope, running the body, and the exception handlers.
#include "oracle/drivers/sandbox/plsql/runtime.h"

namespace tvx::oracle::sandbox::plsql {

namespace {

// Replaces the body-less declarations of `name` in `entry` (a package spec, a forward
// declaration) with the body just elaborated.
bool sameType(const TypePtr& a, const TypePtr& b)
{
    if (!a || !b) return !a && !b;
    return a->base == b->base && a->name == b->name && a->attribute == b->attribute;
}

bool sameSignature(const Subprogram& a, const Subprogram& b)
{
    if (a.function != b.function || a.params.size() != b.params.size()) return false;
    for (size_t k = 0; k < a.params.size(); ++k)
        if (a.params[k].name != b.params[k].name || !sameType(a.params[k].type, b.params[k].type)) return false;
    return true;
}

void attachBody(Entry& entry, const SubRef& body)
{
    for (SubRef& s : entry.subs)
        if (!s.sub->block && sameSignature(*s.sub, *body.sub)) {
            s = body;
            return;
        }
    entry.subs.push_back(body);
}

}  // namespace

void Engine::declare(const std::vector<Declaration>& decls, Scope& scope, PackageState* package)
{
    for (const Declaration& d : decls) {
        frame().statementAt = d.at;
        switch (d.kind) {
        case Declaration::Kind::Variable:
        case Declaration::Kind::Constant: {
            Entry en;
            en.kind = Entry::Kind::Var;
            en.var.type = resolveType(d.type);
            en.var.value = initialValue(en.var.type);
            if (d.init) en.var.value = coerce(eval(*d.init), en.var.type.get(), d.at);
            else if (en.var.type && en.var.type->notNull) raiseValueError("");
            en.var.constant = d.kind == Declaration::Kind::Constant;
            scope.names[d.name] = std::move(en);
            break;
        }
        case Declaration::Kind::Exception: {
            Entry& en = scope.names[d.name];
            int code = en.kind == Entry::Kind::Exception ? en.exceptionCode : 0;
            en.kind = Entry::Kind::Exception;
            en.exceptionId = &d;
            en.exceptionCode = code;
            break;
        }
        case Declaration::Kind::Pragma:
            if (d.pragma == "EXCEPTION_INIT") {
                Entry* en = lookupIn(&scope, d.name);
                if (!en || en->kind != Entry::Kind::Exception) raise(6550, "PLS-00109: unknown exception name '" + d.name + "' in PRAGMA EXCEPTION_INIT");
                en->exceptionCode = d.errorCode == 100 ? 1403 : -d.errorCode;
            }
            break;
        case Declaration::Kind::Cursor: {
            Entry en;
            en.kind = Entry::Kind::Cursor;
            en.decl = &d;
            en.cursor = std::make_shared<CursorState>();
            Entry& slot = scope.names[d.name];
            if (slot.kind == Entry::Kind::Cursor && slot.decl && slot.decl->query.end == 0) {
                slot.decl = &d;  // the body of a cursor the package declared
                break;
            }
            slot = std::move(en);
            break;
        }
        case Declaration::Kind::Type:
        case Declaration::Kind::Subtype: {
            Entry en;
            en.kind = Entry::Kind::Type;
            en.type = d.type;
            scope.names[d.name] = std::move(en);
            break;
        }
        case Declaration::Kind::Subprogram: {
            SubRef ref{d.sub.get(), &scope, frame().unit, package};
            Entry& slot = scope.names[d.name];
            if (slot.kind != Entry::Kind::Subs) {
                slot = Entry();
                slot.kind = Entry::Kind::Subs;
            }
            if (d.sub->block) {
                attachBody(slot, ref);
                if (package && &scope == &package->privateScope) {
                    auto pub = package->scope.names.find(d.name);
                    if (pub != package->scope.names.end() && pub->second.kind == Entry::Kind::Subs) attachBody(pub->second, ref);
                }
            } else {
                slot.subs.push_back(ref);
            }
            break;
        }
        }
    }
}

namespace {

bool handles(Engine& e, const Handler& h, const PlError& err)
{
    for (const std::string& n : h.names) {
        if (n == "OTHERS") return true;
        int code = predefinedException(n);
        if (code) {
            if (code == err.code && !err.userId) return true;
            continue;
        }
        Entry* en = nullptr;
        size_t dot = n.find('.');
        if (dot == std::string::npos) en = e.lookup(n);
        else if (PackageState* p = e.package(e.connection().user(), n.substr(0, dot), false)) {
            auto it = p->scope.names.find(n.substr(dot + 1));
            if (it != p->scope.names.end()) en = &it->second;
        }
        if (!en || en->kind != Entry::Kind::Exception) continue;
        if (err.userId && err.userId == en->exceptionId) return true;
        if (en->exceptionCode && en->exceptionCode == err.code) return true;
    }
    return false;
}

}  // namespace

Flow Engine::runBlockNode(const Block& b, Scope* parentScope)
{
    if (b.autonomous) return runAutonomous(*this, [&] { return runBlockBody(b, parentScope); });
    return runBlockBody(b, parentScope);
}

Flow Engine::runBlockBody(const Block& b, Scope* parentScope)
{
    Scope scope;
    scope.parent = parentScope;
    scope.label = b.label;
    scope.package = parentScope ? parentScope->package : frame().package;
    Scope* saved = frame().scope;
    struct Restore {
        Frame& f;
        Scope* s;
        ~Restore() { f.scope = s; }
    } restore{frame(), saved};
    frame().scope = &scope;
    try {
        declare(b.decls, scope, nullptr);  // an error here goes to the enclosing block
    } catch (PlError& err) {
        locateError(*this, err, frame().statementAt);  // the line of the declaration
        throw;
    }
    try {
        return execList(b.body);
    } catch (PlError& err) {
        if (!b.hasHandlers) throw;
        for (const Handler& h : b.handlers) {
            if (!handles(*this, h, err)) continue;
            std::optional<PlError> outer = currentError_;
            currentError_ = err;
            struct Back {
                Engine& e;
                std::optional<PlError> v;
                ~Back() { e.currentError_ = v; }
            } back{*this, outer};
            return execList(h.body);
        }
        throw;
    }
}

}  // namespace tvx::oracle::sandbox::plsql
