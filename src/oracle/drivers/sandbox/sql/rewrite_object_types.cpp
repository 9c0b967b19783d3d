// An instance's own type in SQL: TREAT(x AS type) is x when x is of the type (or a subtype),
// NULL otherwise; x IS [NOT] OF [TYPE] ([ONLY] type, ...) asks the same. Functions of the
// engine answer, which knows the types' lines of descent.
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

// [owner.]name at `at` as a literal 'OWNER.NAME'; `at` moves past it. Empty when none is there.
std::string typeName(const Rewrite& r, size_t& at)
{
    if (!r.isName(at)) return {};
    std::string name = r.nameAt(at++);
    if (r.isSym(at, ".") && r.isName(at + 1)) {
        name += '.';
        name += r.nameAt(at + 1);
        at += 2;
    }
    return name;
}

// TREAT ( x AS [REF] type ) at i.
void treat(Rewrite& r, size_t i)
{
    size_t close = r.closeParen(i + 1);
    if (close >= r.toks.size()) return;
    size_t as = findTopLevel(r, i + 2, close, {"AS"});
    size_t at = r.isWord(as + 1, "REF") ? as + 2 : as + 1;
    std::string type = as < close ? typeName(r, at) : "";
    if (type.empty() || at != close) failAt(r, i, 936, "missing expression");
    TokenBuilder t(r.toks[i].origin);
    t.sql("SBX_TREAT (").copy(r, i + 2, as).sql(",").sql(quoteLiteral(type)).sql(")");
    replaceTokens(r, i, close + 1, t.toks);
}

// x IS [NOT] OF [TYPE] ( [ONLY] type, ... ) with IS at i.
size_t isOf(Rewrite& r, size_t i)
{
    bool negated = r.isWord(i + 1, "NOT");
    size_t at = i + (negated ? 3 : 2);
    if (r.isWord(at, "TYPE")) ++at;
    if (!r.isSym(at, "(") || i == 0) return i;
    size_t close = r.closeParen(at), b = operandStart(r, i - 1);
    if (close >= r.toks.size() || b >= i) return i;
    TokenBuilder t(r.toks[b].origin);
    t.sql("SBX_IS_OF (").copy(r, b, i).sql(negated ? ", 1" : ", 0");
    for (++at; at < close; ++at) {
        bool only = r.isWord(at, "ONLY");
        at += only;
        std::string type = typeName(r, at);
        if (type.empty() || !(at == close || r.isSym(at, ","))) failAt(r, at, 902, "invalid datatype");
        t.sql(",").sql(quoteLiteral(only ? "ONLY " + type : type));
    }
    t.sql(")");
    replaceTokens(r, b, close + 1, t.toks);
    return b;
}

}  // namespace

void rewriteObjectTypes(Rewrite& r)
{
    for (size_t i = 0; i + 2 < r.toks.size(); ++i) {
        if (r.isWord(i, "TREAT") && r.isSym(i + 1, "(")) treat(r, i);
        else if (r.isWord(i, "IS") && (r.isWord(i + 1, "OF") || (r.isWord(i + 1, "NOT") && r.isWord(i + 2, "OF")))) i = isOf(r, i);
    }
}

}  // namespace tvx::oracle::sandbox
