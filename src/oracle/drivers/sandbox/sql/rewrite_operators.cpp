// Binary /, + and -, * and || become calls of functions that compute as Oracle does: SQLite
// divides integers as integers, adds no dates and keeps no decimal digits in products. Each
// operator takes whole operands: a call with its window, a CASE, a parenthesised expression.
#include <algorithm>

#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

WTok symbol(const char* s, size_t origin, size_t originEnd) { return WTok{TokenKind::Symbol, s, s, origin, originEnd}; }

// Replaces tokens [start, end) holding "lhs op rhs" (the operator at `op`) by fn(lhs, rhs),
// keeping every token's place in the original text for error offsets.
void wrapBinary(Rewrite& r, const char* fn, size_t start, size_t op, size_t end)
{
    size_t o = r.toks[start].origin, oe = r.toks[end - 1].originEnd;
    std::vector<WTok> repl = {WTok{TokenKind::Word, fn, fn, o, o}, symbol("(", o, o)};
    repl.insert(repl.end(), r.toks.begin() + static_cast<long>(start), r.toks.begin() + static_cast<long>(op));
    repl.push_back(symbol(",", r.toks[op].origin, r.toks[op].originEnd));
    repl.insert(repl.end(), r.toks.begin() + static_cast<long>(op + 1), r.toks.begin() + static_cast<long>(end));
    repl.push_back(symbol(")", oe, oe));
    replaceTokens(r, start, end, repl);
}

size_t endOf(const Rewrite& r, size_t first) { return std::min(operandEnd(r, first), r.toks.size()); }

}  // namespace

// -x of anything but a number literal: SQLite negates text as the number it starts with, which
// turns an interval ("+01 ...") into -1; SBX_MUL(x, -1) negates numbers and intervals alike.
void rewriteUnaryMinus(Rewrite& r)
{
    for (size_t i = r.toks.size(); i-- > 0;) {
        if (!r.isSym(i, "-") || (i > 0 && endsOperand(r, i - 1)) || i + 1 >= r.toks.size()) continue;
        const WTok& next = r.toks[i + 1];
        if (next.kind == TokenKind::Number || next.kind == TokenKind::String || r.isSym(i + 1, "-") || r.isSym(i + 1, "+")) continue;
        size_t end = endOf(r, i + 1);
        if (end <= i + 1) continue;
        size_t o = r.toks[i].origin, oe = r.toks[end - 1].originEnd;
        std::vector<WTok> repl = {WTok{TokenKind::Word, "SBX_MUL", "SBX_MUL", o, o}, symbol("(", o, o)};
        repl.insert(repl.end(), r.toks.begin() + static_cast<long>(i + 1), r.toks.begin() + static_cast<long>(end));
        repl.push_back(symbol(",", oe, oe));
        repl.push_back(WTok{TokenKind::Number, "", "-1", oe, oe});
        repl.push_back(symbol(")", oe, oe));
        replaceTokens(r, i, end, repl);
    }
}

// The left operand extends over *, which binds as tightly and is read from the left.
void rewriteDivision(Rewrite& r)
{
    for (size_t i = 1; i < r.toks.size(); ++i) {
        if (!r.isSym(i, "/") || !endsOperand(r, i - 1)) continue;
        size_t start = operandStart(r, i - 1);
        while (start >= 2 && r.isSym(start - 1, "*") && endsOperand(r, start - 2)) start = operandStart(r, start - 2);
        size_t end = endOf(r, i + 1);
        if (end <= i + 1) continue;
        wrapBinary(r, "SBX_DIV", start, i, end);
        i = start;
    }
}

// SYSDATE + 1 is tomorrow, date - date a number of days. The operands extend over * and /,
// which bind tighter.
void rewriteAddition(Rewrite& r)
{
    for (size_t i = 1; i < r.toks.size(); ++i) {
        if (!(r.isSym(i, "+") || r.isSym(i, "-")) || !endsOperand(r, i - 1)) continue;
        size_t start = operandStart(r, i - 1);
        while (start >= 2 && (r.isSym(start - 1, "*") || r.isSym(start - 1, "/")) && endsOperand(r, start - 2))
            start = operandStart(r, start - 2);
        if (start >= 1 && (r.isSym(start - 1, "-") || r.isSym(start - 1, "+")) && (start == 1 || !endsOperand(r, start - 2))) --start;
        size_t end = endOf(r, i + 1);
        while (end + 1 < r.toks.size() && (r.isSym(end, "*") || r.isSym(end, "/"))) end = endOf(r, end + 1);
        if (end <= i + 1) continue;
        wrapBinary(r, r.isSym(i, "+") ? "SBX_PLUS" : "SBX_MINUS", start, i, end);
        i = start;
    }
}

// Runs after / and + - have taken their operands, so what is left is products alone.
void rewriteMultiplication(Rewrite& r)
{
    for (size_t i = 1; i + 1 < r.toks.size(); ++i) {
        if (!r.isSym(i, "*") || !endsOperand(r, i - 1)) continue;
        size_t start = operandStart(r, i - 1);
        size_t end = endOf(r, i + 1);
        if (end <= i + 1) continue;
        wrapBinary(r, "SBX_MUL", start, i, end);
        i = start;
    }
}

// a || b || c: one SBX_CONCAT(a, b, c), which takes NULL as ''.
void rewriteConcatenation(Rewrite& r)
{
    for (;;) {
        auto bar = std::find_if(r.toks.begin(), r.toks.end(), [](const WTok& t) { return t.kind == TokenKind::Symbol && t.key == "||"; });
        if (bar == r.toks.end() || bar == r.toks.begin()) return;
        size_t at = static_cast<size_t>(bar - r.toks.begin());
        size_t start = operandStart(r, at - 1);
        std::vector<std::pair<size_t, size_t>> ops = {{start, at}};
        size_t k = at;
        while (r.isSym(k, "||")) {
            size_t e = endOf(r, k + 1);
            ops.emplace_back(k + 1, e);
            k = e;
        }
        size_t o = r.toks[start].origin, oe = r.toks[k - 1].originEnd;
        std::vector<WTok> repl = {WTok{TokenKind::Word, "SBX_CONCAT", "SBX_CONCAT", o, o}, symbol("(", o, o)};
        for (size_t n = 0; n < ops.size(); ++n) {
            if (n) repl.push_back(symbol(",", r.toks[ops[n].first - 1].origin, r.toks[ops[n].first - 1].originEnd));
            repl.insert(repl.end(), r.toks.begin() + static_cast<long>(ops[n].first), r.toks.begin() + static_cast<long>(ops[n].second));
        }
        repl.push_back(symbol(")", oe, oe));
        replaceTokens(r, start, k, repl);
    }
}

}  // namespace tvx::oracle::sandbox
