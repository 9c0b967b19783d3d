// Choosing among overloaded subprograms: by the number of arguments, their names, and the kinds
// of the values (or of the declared variables) passed.
#include <map>

#include "oracle/drivers/sandbox/plsql/runtime.h"

namespace tvx::oracle::sandbox::plsql {

namespace {

// How well a value of kind `k` fits a parameter of type `t`: 2 exactly, 1 by conversion, 0 not.
int fit(ArgKind k, const TypeSpec* t)
{
    using B = TypeSpec::Base;
    if (k == ArgKind::Unknown || !t || t->base == B::Any || t->base == B::Named) return 1;
    switch (k) {
    case ArgKind::Number: return t->base == B::Number || t->base == B::Integer ? 2 : t->base == B::Text || t->base == B::Lob ? 1 : 0;
    case ArgKind::Text: return t->base == B::Text || t->base == B::Lob ? 2 : t->base == B::Number || t->base == B::Integer || t->base == B::Date ? 1 : 0;
    case ArgKind::Date: return t->base == B::Date ? 2 : t->base == B::Text ? 1 : 0;
    case ArgKind::Boolean: return t->base == B::Boolean ? 2 : 0;
    case ArgKind::Composite: return t->base == B::Record || t->base == B::Table || t->base == B::RefCursor ? 2 : 0;
    default: return 1;
    }
}

// The kind of what common built-in functions return.
ArgKind functionKind(const std::string& name)
{
    static const std::map<std::string, ArgKind> kinds = {
        {"SYSDATE", ArgKind::Date},     {"SYSTIMESTAMP", ArgKind::Date}, {"CURRENT_DATE", ArgKind::Date},
        {"TO_DATE", ArgKind::Date},     {"ADD_MONTHS", ArgKind::Date},   {"LAST_DAY", ArgKind::Date},
        {"TRUNC", ArgKind::Unknown},    {"TO_CHAR", ArgKind::Text},      {"UPPER", ArgKind::Text},
        {"LOWER", ArgKind::Text},       {"SUBSTR", ArgKind::Text},       {"INITCAP", ArgKind::Text},
        {"TRIM", ArgKind::Text},        {"LPAD", ArgKind::Text},         {"RPAD", ArgKind::Text},
        {"REPLACE", ArgKind::Text},     {"USER", ArgKind::Text},         {"TO_NUMBER", ArgKind::Number},
        {"LENGTH", ArgKind::Number},    {"INSTR", ArgKind::Number},      {"ROUND", ArgKind::Number},
        {"ABS", ArgKind::Number},       {"MOD", ArgKind::Number},        {"FLOOR", ArgKind::Number},
        {"CEIL", ArgKind::Number}};
    auto it = kinds.find(name);
    return it == kinds.end() ? ArgKind::Unknown : it->second;
}

}  // namespace

ArgKind argKindOf(const PlValue& v)
{
    switch (v.kind()) {
    case PlValue::Kind::Integer:
    case PlValue::Kind::Number: return ArgKind::Number;
    case PlValue::Kind::Text: return ArgKind::Text;
    case PlValue::Kind::Date: return ArgKind::Date;
    case PlValue::Kind::Boolean: return ArgKind::Boolean;
    case PlValue::Kind::Null: return ArgKind::Unknown;
    default: return ArgKind::Composite;
    }
}

// The kind an argument expression has before it runs: literals, and variables by their type.
ArgKind Engine::staticKind(const Expr& e)
{
    if (e.kind == Expr::Kind::Literal) return argKindOf(e.literal);
    if (e.kind == Expr::Kind::Binary && e.op == "||") return ArgKind::Text;
    if (e.kind == Expr::Kind::Binary && (e.op == "+" || e.op == "-")) {
        // date + n and date - n are dates; date - date is a number of days
        ArgKind a = staticKind(*e.kids[0]), b = staticKind(*e.kids[1]);
        if (a == ArgKind::Date && b == ArgKind::Date) return ArgKind::Number;
        if (a == ArgKind::Date || b == ArgKind::Date) return ArgKind::Date;
        return a == ArgKind::Unknown || b == ArgKind::Unknown ? ArgKind::Unknown : ArgKind::Number;
    }
    if (e.kind == Expr::Kind::Binary && (e.op == "*" || e.op == "/" || e.op == "MOD" || e.op == "**")) return ArgKind::Number;
    if (e.kind == Expr::Kind::SqlFragment && frame().unit->tokens[e.tokBegin].is("DATE")) return ArgKind::Date;
    if (e.kind != Expr::Kind::Name || !e.attribute.empty()) return ArgKind::Unknown;
    Entry* en = lookup(e.parts[0].name);
    if (!en) return functionKind(e.parts[0].name);
    if (en->kind != Entry::Kind::Var || e.parts[0].call) return ArgKind::Unknown;
    using B = TypeSpec::Base;
    const TypeSpec* t = en->var.type.get();
    if (e.parts.size() == 2 && t && t->base == B::Record) {
        t = nullptr;
        for (const auto& [n, ft] : en->var.type->fields)
            if (n == e.parts[1].name) t = ft.get();
        if (!t) return ArgKind::Unknown;
    } else if (e.parts.size() != 1) {
        return ArgKind::Unknown;
    }
    if (!t) return argKindOf(en->var.value);
    switch (t->base) {
    case B::Number:
    case B::Integer: return ArgKind::Number;
    case B::Text: return ArgKind::Text;
    case B::Date: return ArgKind::Date;
    case B::Boolean: return ArgKind::Boolean;
    case B::Record:
    case B::Table:
    case B::RefCursor: return ArgKind::Composite;
    default: return argKindOf(en->var.value);
    }
}

const SubRef* Engine::pickOverload(const std::vector<SubRef>& subs, const std::vector<CallArg>& args, bool wantValue)
{
    const SubRef* best = nullptr;
    int bestScore = -1;
    for (const SubRef& s : subs) {
        const auto& params = s.sub->params;
        if (args.size() > params.size() || (wantValue && !s.sub->function) || (!wantValue && s.sub->function)) continue;
        std::vector<bool> given(params.size(), false);
        int score = 0;
        bool ok = true;
        for (size_t k = 0; k < args.size() && ok; ++k) {
            size_t p = k;
            if (!args[k].name.empty()) {
                p = params.size();
                for (size_t j = 0; j < params.size(); ++j)
                    if (params[j].name == args[k].name) p = j;
            }
            if (p >= params.size() || given[p]) { ok = false; break; }
            given[p] = true;
            int f = fit(args[k].kind, resolveTypeQuietly(params[p].type).get());
            if (f == 0) ok = false;
            score += f;
        }
        for (size_t p = 0; p < params.size() && ok; ++p)
            if (!given[p] && !params[p].defaultValue) ok = false;
        if (!ok) continue;
        score = score * 2 + (s.sub->block ? 1 : 0);
        if (score > bestScore) {
            best = &s;
            bestScore = score;
        }
    }
    return best;
}

TypePtr Engine::resolveTypeQuietly(const TypePtr& t)
{
    if (!t || t->base != TypeSpec::Base::Named) return t;
    try {
        return resolveType(t);
    } catch (const PlError&) {
        return nullptr;
    }
}

const SubRef& Engine::chooseOverload(const Entry& en, const NamePart& call, bool wantValue)
{
    if (en.subs.size() == 1) return en.subs[0];
    std::vector<CallArg> args;
    for (const Arg& a : call.args) args.push_back(CallArg{a.name, staticKind(*a.value)});
    const SubRef* s = pickOverload(en.subs, args, wantValue);
    if (!s) raise(6550, "PLS-00306: wrong number or types of arguments in call to '" + call.name + "'");
    return *s;
}

}  // namespace tvx::oracle::sandbox::plsql
