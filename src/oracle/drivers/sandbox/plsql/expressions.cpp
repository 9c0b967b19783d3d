// Evaluating expressions: operators natively, with Oracle's NULL rules; functions the
// interpreter does not know run as SQL.
#include <cmath>

#include "oracle/drivers/sandbox/functions/interval_values.h"
#include "oracle/drivers/sandbox/functions/oracle_format.h"
#include "oracle/drivers/sandbox/plsql/runtime.h"

namespace tvx::oracle::sandbox::plsql {
namespace {

bool likeMatch(const std::string& s, size_t si, const std::string& p, size_t pi, char esc)
{
    while (pi < p.size()) {
        char c = p[pi];
        if (esc && c == esc && pi + 1 < p.size()) {
            if (si >= s.size() || s[si] != p[pi + 1]) return false;
            si++, pi += 2;
            continue;
        }
        if (c == '%') {
            for (size_t k = si; k <= s.size(); ++k)
                if (likeMatch(s, k, p, pi + 1, esc)) return true;
            return false;
        }
        if (si >= s.size()) return false;
        if (c == '_') {
            // one character, UTF-8 aware
            ++si;
            while (si < s.size() && (static_cast<unsigned char>(s[si]) & 0xC0) == 0x80) ++si;
            ++pi;
            continue;
        }
        if (s[si] != c) return false;
        ++si, ++pi;
    }
    return si == s.size();
}

}  // namespace

std::string Engine::dateFormat() const { return const_cast<SandboxConnection&>(c_).context().nlsDateFormat; }

int compareValues(Engine& en, const PlValue& a, const PlValue& b)
{
    using K = PlValue::Kind;
    if (a.kind() == K::Record && b.kind() == K::Record && !a.rec()->objectType.empty()) return compareObjects(en, a, b);
    if (a.isNumeric() && b.isNumeric()) {
        if (a.kind() == K::Integer && b.kind() == K::Integer) return a.asInteger() < b.asInteger() ? -1 : a.asInteger() > b.asInteger();
        double x = a.asDouble(), y = b.asDouble();
        return x < y ? -1 : x > y;
    }
    if (a.isNumeric() || b.isNumeric()) {
        double x = a.asDouble(), y = b.asDouble();
        return x < y ? -1 : x > y;
    }
    if (a.kind() == K::Boolean || b.kind() == K::Boolean) return static_cast<int>(a.asBool()) - static_cast<int>(b.asBool());
    std::string x = a.kind() == K::Date ? a.rawText() : a.asText(), y = b.kind() == K::Date ? b.rawText() : b.asText();
    TypeSpec date;
    date.base = TypeSpec::Base::Date;
    if (a.kind() == K::Date && b.kind() == K::Text) y = en.coerce(b, &date, 0).rawText();
    if (b.kind() == K::Date && a.kind() == K::Text) x = en.coerce(a, &date, 0).rawText();
    int c = x.compare(y);
    return c < 0 ? -1 : c > 0;
}

namespace {

// Operators by code, so a loop body does not compare operator texts on every run.
enum class Operator : signed char { Other, And, Or, Concat, Eq, Ne, Lt, Gt, Le, Ge, Plus, Minus, Times, Divide, Power, Mod, Not };

Operator operatorOf(const Expr& e)
{
    if (e.opCode < 0) {
        static const std::pair<const char*, Operator> kOps[] = {
            {"AND", Operator::And}, {"OR", Operator::Or},     {"||", Operator::Concat}, {"=", Operator::Eq},
            {"<>", Operator::Ne},   {"<", Operator::Lt},      {">", Operator::Gt},      {"<=", Operator::Le},
            {">=", Operator::Ge},   {"+", Operator::Plus},    {"-", Operator::Minus},   {"*", Operator::Times},
            {"/", Operator::Divide}, {"**", Operator::Power}, {"MOD", Operator::Mod},   {"NOT", Operator::Not},
        };
        Operator found = Operator::Other;
        for (const auto& [text, op] : kOps)
            if (e.op == text) found = op;
        e.opCode = static_cast<signed char>(found);
    }
    return static_cast<Operator>(e.opCode);
}

// A DATE moved by an interval, or the sum or difference of two intervals of one kind (intervals
// are their text); false when no operand is an interval.
bool intervalArithmetic(Operator op, const PlValue& a, const PlValue& b, PlValue& out)
{
    using K = PlValue::Kind;
    if (op != Operator::Plus && op != Operator::Minus) return false;
    std::optional<Interval> x = a.kind() == K::Text ? parseInterval(a.rawText()) : std::nullopt;
    std::optional<Interval> y = b.kind() == K::Text ? parseInterval(b.rawText()) : std::nullopt;
    if (x && y && x->yearMonth == y->yearMonth) {
        long double sum = intervalAmount(*x) + (op == Operator::Minus ? -1 : 1) * intervalAmount(*y);
        out = PlValue::text(formatInterval(intervalFromAmount(sum, x->yearMonth), 9, x->yearMonth ? 0 : 6));
        return true;
    }
    const PlValue* date = a.kind() == K::Date && y ? &a : b.kind() == K::Date && x && op == Operator::Plus ? &b : nullptr;
    if (!date) return false;
    std::optional<DateTime> d = parseIsoDate(date->rawText());
    if (!d) return false;
    out = PlValue::date(isoDate(addInterval(*d, date == &a ? *y : *x, op == Operator::Minus)));
    return true;
}

PlValue arithmetic(const Expr& e, Operator op, const PlValue& a, const PlValue& b, Engine& en)
{
    using K = PlValue::Kind;
    if (a.isNull() || b.isNull()) return {};
    PlValue moved;
    try {
        if (intervalArithmetic(op, a, b, moved)) return moved;
    } catch (const FormatError& fe) {
        en.raise(fe.code, fe.message);
    }
    if (a.kind() == K::Date || b.kind() == K::Date) {
        auto days = [](const PlValue& v) { return toDayNumber(*parseIsoDate(v.rawText())); };
        if (op == Operator::Minus && a.kind() == K::Date && b.kind() == K::Date) return PlValue::number(days(a) - days(b));
        if ((op == Operator::Plus || op == Operator::Minus) && a.kind() == K::Date)
            return PlValue::date(isoDate(fromDayNumber(days(a) + (op == Operator::Plus ? 1 : -1) * b.asDouble())));
        if (op == Operator::Plus && b.kind() == K::Date) return PlValue::date(isoDate(fromDayNumber(days(b) + a.asDouble())));
        en.raise(6550, "PLS-00306: wrong number or types of arguments in call to '" + e.op + "'");
    }
    if (a.kind() == K::Integer && b.kind() == K::Integer) {
        int64_t x = a.asInteger(), y = b.asInteger(), r = 0;
        if (op == Operator::Plus && !__builtin_add_overflow(x, y, &r)) return PlValue::integer(r);
        if (op == Operator::Minus && !__builtin_sub_overflow(x, y, &r)) return PlValue::integer(r);
        if (op == Operator::Times && !__builtin_mul_overflow(x, y, &r)) return PlValue::integer(r);
        if ((op == Operator::Divide || op == Operator::Mod) && y == 0) {
            if (op == Operator::Mod) return PlValue::integer(x);
            en.raise(1476, "divisor is equal to zero");
        }
        if (op == Operator::Divide && x % y == 0) return PlValue::integer(x / y);
        if (op == Operator::Mod) return PlValue::integer(x % y);
    }
    double x = a.asDouble(), y = b.asDouble();
    switch (op) {
    case Operator::Plus: return PlValue::number(x + y);
    case Operator::Minus: return PlValue::number(x - y);
    case Operator::Times: return PlValue::number(x * y);
    case Operator::Divide:
        if (y == 0) en.raise(1476, "divisor is equal to zero");
        return PlValue::number(x / y);
    case Operator::Power: return PlValue::number(std::pow(x, y));
    case Operator::Mod: return y == 0 ? PlValue::number(x) : PlValue::number(x - y * std::floor(x / y));
    default: en.raise(6550, "PLS-00103: unknown operator " + e.op);
    }
}

}  // namespace

bool Engine::truth(const Expr& e)
{
    PlValue v = eval(e);
    if (v.isNull()) return false;
    if (v.kind() != PlValue::Kind::Boolean) raise(6550, "PLS-00382: expression is of wrong type");
    return v.asBool();
}

PlValue Engine::eval(const Expr& e)
{
    using K = Expr::Kind;
    switch (e.kind) {
    case K::Literal: return e.literal;
    case K::Name: return callNamed(e, 0, true);
    case K::Bind: {
        PlValue* v = bindValue(e.op, e.parts.empty() ? std::string() : e.parts[0].name, false);
        return v ? *v : PlValue();
    }
    case K::SqlFragment: {
        SqlText q;
        q.begin = e.tokBegin;
        q.end = q.intoBegin = q.intoEnd = e.tokEnd;
        std::vector<BindVariable> binds;
        // q lives on this call's stack: the fragment's node is what stays the same between runs
        std::string sql = "SELECT " + sqlFor(*frame().unit, q, binds, &e) + " FROM dual";
        CursorState cs;
        openCursor(cs, sql, binds);
        std::vector<PlValue> row;
        bool got = fetchRow(cs, row);
        closeCursor(cs);
        return got && !row.empty() ? row[0] : PlValue();
    }
    case K::Unary: {
        PlValue v = eval(*e.kids[0]);
        if (e.op == "TREAT" || e.op == "AS" || e.op == "IS OF" || e.op == "IS NOT OF") return objectTypeOperator(*this, e, std::move(v));
        if (operatorOf(e) == Operator::Other) return collectionCondition(*this, e.op, v);
        if (operatorOf(e) == Operator::Not) return v.isNull() ? PlValue() : PlValue::boolean(!v.asBool());
        if (v.isNull() || operatorOf(e) == Operator::Plus) return v;
        if (v.kind() == PlValue::Kind::Integer) return PlValue::integer(-v.asInteger());
        return PlValue::number(-v.asDouble());
    }
    case K::Binary: {
        const Operator op = operatorOf(e);
        if (op == Operator::And || op == Operator::Or) {
            PlValue a = eval(*e.kids[0]);
            bool isAnd = op == Operator::And;
            if (!a.isNull() && a.asBool() != isAnd) return PlValue::boolean(!isAnd);
            PlValue b = eval(*e.kids[1]);
            if (!b.isNull() && b.asBool() != isAnd) return PlValue::boolean(!isAnd);
            if (a.isNull() || b.isNull()) return {};
            return PlValue::boolean(isAnd);
        }
        PlValue a = eval(*e.kids[0]);
        PlValue b = eval(*e.kids[1]);
        switch (op) {
        case Operator::Concat: {
            std::string f = dateFormat();
            return PlValue::text(a.asText(f) + b.asText(f));
        }
        case Operator::Eq: case Operator::Ne: case Operator::Lt: case Operator::Gt: case Operator::Le: case Operator::Ge: {
            if (a.isNull() || b.isNull()) return {};
            if ((op == Operator::Eq || op == Operator::Ne) && (a.coll() || b.coll()))
                return collectionOperator(*this, op == Operator::Eq ? "=" : "<>", a, b);
            int c = compareValues(*this, a, b);
            bool r = op == Operator::Eq ? c == 0 : op == Operator::Ne ? c != 0 : op == Operator::Lt ? c < 0
                   : op == Operator::Gt ? c > 0 : op == Operator::Le ? c <= 0 : c >= 0;
            return PlValue::boolean(r);
        }
        case Operator::Other: return collectionOperator(*this, e.op, a, b);
        default: return arithmetic(e, op, a, b, *this);
        }
    }
    case K::IsNull: {
        PlValue v = eval(*e.kids[0]);
        bool isNull = v.isNull() || (v.coll() && !v.coll()->initialized) || (v.rec() && v.rec()->atomicNull);
        return PlValue::boolean(isNull != e.negated);
    }
    case K::Between: {
        PlValue v = eval(*e.kids[0]), lo = eval(*e.kids[1]), hi = eval(*e.kids[2]);
        if (v.isNull() || lo.isNull() || hi.isNull()) return {};
        bool in = compareValues(*this, v, lo) >= 0 && compareValues(*this, v, hi) <= 0;
        return PlValue::boolean(in != e.negated);
    }
    case K::In: {
        PlValue v = eval(*e.kids[0]);
        if (v.isNull()) return {};
        bool sawNull = false;
        for (size_t k = 1; k < e.kids.size(); ++k) {
            PlValue x = eval(*e.kids[k]);
            if (x.isNull()) sawNull = true;
            else if (compareValues(*this, v, x) == 0) return PlValue::boolean(!e.negated);
        }
        if (sawNull) return {};
        return PlValue::boolean(e.negated);
    }
    case K::Like: {
        PlValue v = eval(*e.kids[0]), p = eval(*e.kids[1]);
        if (v.isNull() || p.isNull()) return {};
        char esc = 0;
        if (e.kids.size() > 2) {
            std::string s = eval(*e.kids[2]).asText();
            esc = s.empty() ? 0 : s[0];
        }
        std::string f = dateFormat();
        return PlValue::boolean(likeMatch(v.asText(f), 0, p.asText(f), 0, esc) != e.negated);
    }
    case K::Case: {
        size_t k = 0;
        PlValue selector;
        if (e.hasSelector) selector = eval(*e.kids[k++]);
        size_t pairsEnd = e.kids.size() - (e.hasElse ? 1 : 0);
        for (; k + 1 < pairsEnd + 1 && k < pairsEnd; k += 2) {
            bool hit;
            if (e.hasSelector) {
                PlValue w = eval(*e.kids[k]);
                hit = !selector.isNull() && !w.isNull() && compareValues(*this, selector, w) == 0;
            } else {
                hit = truth(*e.kids[k]);
            }
            if (hit) return eval(*e.kids[k + 1]);
        }
        return e.hasElse ? eval(*e.kids.back()) : PlValue();
    }
    }
    return {};
}

}  // namespace tvx::oracle::sandbox::plsql
