#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

WTok sym(const char* s, size_t at) { return WTok{TokenKind::Symbol, s, s, at, at}; }
WTok word(const char* w, size_t at) { return WTok{TokenKind::Word, w, w, at, at}; }
WTok literal(const std::string& text, size_t at) { return WTok{TokenKind::String, "", "'" + text + "'", at, at}; }

// The operand just before the operator at `at`; toks.size() when a symbol other than ")" is there.
size_t leftOperand(const Rewrite& r, size_t at)
{
    if (at == 0 || (r.toks[at - 1].kind == TokenKind::Symbol && !r.isSym(at - 1, ")"))) return r.toks.size();
    return operandStart(r, at - 1);
}

// One past the operand starting at `at`; `at` itself when there is none.
size_t rightOperandEnd(const Rewrite& r, size_t at)
{
    if (at >= r.toks.size() || (r.toks[at].kind == TokenKind::Symbol && !r.isSym(at, "("))) return at;
    return operandEnd(r, at);
}

// Tokens [b, e) become fn('op', [lb, le)[, [rb, re)]).
void call(Rewrite& r, size_t b, size_t e, const char* fn, const std::string& op, size_t lb, size_t le, size_t rb = 0, size_t re = 0)
{
    size_t at = r.toks[b].origin;
    std::vector<WTok> out{word(fn, at), sym("(", at), literal(op, at), sym(",", at)};
    out.insert(out.end(), r.toks.begin() + static_cast<long>(lb), r.toks.begin() + static_cast<long>(le));
    if (re > rb) {
        out.push_back(sym(",", at));
        out.insert(out.end(), r.toks.begin() + static_cast<long>(rb), r.toks.begin() + static_cast<long>(re));
    }
    out.push_back(sym(")", at));
    r.toks.erase(r.toks.begin() + static_cast<long>(b), r.toks.begin() + static_cast<long>(e));
    r.toks.insert(r.toks.begin() + static_cast<long>(b), out.begin(), out.end());
}

// The operator's words at i (MULTISET UNION DISTINCT, NOT MEMBER OF, IS NOT A SET ...) as the
// engine names the operation; `words` gets how many tokens they take.
std::string operatorAt(const Rewrite& r, size_t i, size_t& words, bool& binary)
{
    size_t k = i;
    std::string op;
    binary = true;
    if (r.isWord(k, "MULTISET") && (r.isWord(k + 1, "UNION") || r.isWord(k + 1, "INTERSECT") || r.isWord(k + 1, "EXCEPT"))) {
        op = "MULTISET " + r.toks[k + 1].key;
        k += 2;
        if (r.isWord(k, "DISTINCT")) op += " DISTINCT", ++k;
        else if (r.isWord(k, "ALL")) ++k;
    } else if (r.isWord(k, "IS") && (r.isWord(k + 1, "EMPTY") || r.isWord(k + 1, "A") || r.isWord(k + 1, "NOT"))) {
        bool negated = r.isWord(k + 1, "NOT");
        size_t w = k + 1 + negated;
        if (r.isWord(w, "EMPTY")) op = negated ? "IS NOT EMPTY" : "IS EMPTY", k = w + 1;
        else if (r.isWord(w, "A") && r.isWord(w + 1, "SET")) op = negated ? "IS NOT A SET" : "IS A SET", k = w + 2;
        binary = false;
    } else {
        bool negated = r.isWord(k, "NOT");
        size_t w = k + negated;
        if (r.isWord(w, "MEMBER") || r.isWord(w, "SUBMULTISET")) {
            op = (negated ? "NOT " : "") + r.toks[w].key;
            k = w + 1 + r.isWord(w + 1, "OF");
        }
    }
    words = k - i;
    return op;
}

// SET( after these is the function; after UPDATE's table it starts a list of columns.
bool setFunctionPosition(const Rewrite& r, size_t prev)
{
    static const char* const words[] = {"SELECT", "DISTINCT", "WHERE", "AND", "OR", "NOT", "THEN", "ELSE", "WHEN", "BY", "ON", "VALUES"};
    for (const char* w : words)
        if (r.isWord(prev, w)) return true;
    return !r.isName(prev) && !r.isSym(prev, ")");
}

}  // namespace

void rewriteMultisets(Rewrite& r)
{
    if (!(r.isWord(0, "SELECT") || r.isWord(0, "WITH") || r.isWord(0, "INSERT") || r.isWord(0, "UPDATE") ||
          r.isWord(0, "DELETE") || r.isWord(0, "MERGE")))
        return;
    for (size_t i = 1; i < r.toks.size(); ++i) {
        if (r.isWord(i, "SET") && r.isSym(i + 1, "(") && setFunctionPosition(r, i - 1)) {
            r.toks[i].key = r.toks[i].out = "SBX_SET";
            continue;
        }
        size_t words = 0;
        bool binary = false;
        std::string op = operatorAt(r, i, words, binary);
        if (op.empty()) continue;
        size_t lb = leftOperand(r, i);
        if (lb >= r.toks.size()) continue;
        size_t rb = i + words, re = binary ? rightOperandEnd(r, rb) : rb;
        if (binary && re == rb) continue;
        if (binary) call(r, lb, re, "SBX_MULTISET", op, lb, i, rb, re);
        else call(r, lb, re, "SBX_COLLECTION_IS", op, lb, i);
        i = lb;
    }
}

}  // namespace tvx::oracle::sandbox
