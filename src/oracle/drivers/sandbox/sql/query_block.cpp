#include "oracle/drivers/sandbox/sql/query_block.h"

#include <algorithm>
#include <set>

#include "oracle/drivers/sandbox/access/identifiers.h"
#include "oracle/drivers/sandbox/functions/sort_keys.h"
#include "oracle/drivers/sandbox/sql/sql_translator.h"
#include "oracle/drivers/sandbox/sql/translation_rules.h"

namespace tvx::oracle::sandbox {
namespace {

bool isSetOperator(const Rewrite& r, size_t i)
{
    return r.isWord(i, "UNION") || r.isWord(i, "INTERSECT") || r.isWord(i, "MINUS") || r.isWord(i, "EXCEPT");
}

// Marks the clause starting at i in `q`; returns how many tokens its head has, or 0.
size_t markClause(const Rewrite& r, size_t i, QueryBlock& q)
{
    auto set = [](size_t& field, size_t i) {
        if (field == kNone) field = i;
    };
    if (r.isWord(i, "FROM")) return set(q.from, i), 1;
    if (r.isWord(i, "WHERE")) return set(q.where, i), 1;
    if (r.isWord(i, "START") && r.isWord(i + 1, "WITH")) return set(q.startWith, i), 2;
    if (r.isWord(i, "CONNECT") && r.isWord(i + 1, "BY")) return set(q.connectBy, i), 2;
    if (r.isWord(i, "GROUP") && r.isWord(i + 1, "BY")) return set(q.groupBy, i), 2;
    if (r.isWord(i, "HAVING")) return set(q.having, i), 1;
    if (r.isWord(i, "ORDER") && (r.isWord(i + 1, "BY") || r.isWord(i + 1, "SIBLINGS"))) return set(q.orderBy, i), 2;
    if (r.isWord(i, "FETCH") || r.isWord(i, "OFFSET") || r.isWord(i, "LIMIT") || (r.isWord(i, "FOR") && r.isWord(i + 1, "UPDATE")))
        return set(q.tail, i), 1;
    return 0;
}

}  // namespace

size_t QueryBlock::clauseEnd(size_t clause) const
{
    size_t e = end;
    for (size_t c : {from, where, startWith, connectBy, groupBy, having, orderBy, tail})
        if (c != kNone && c > clause && c < e) e = c;
    return e;
}

bool inSetOperation(const Rewrite& r, const QueryBlock& q)
{
    return isSetOperator(r, q.end) || (q.select > 0 && isSetOperator(r, q.select - 1)) ||
           (q.select > 1 && isSetOperator(r, q.select - 2));
}

std::vector<int> tokenDepths(const Rewrite& r)
{
    std::vector<int> d(r.toks.size());
    int depth = 0;
    for (size_t i = 0; i < r.toks.size(); ++i) {
        if (r.isSym(i, ")")) --depth;
        d[i] = depth;
        if (r.isSym(i, "(")) ++depth;
    }
    return d;
}

QueryBlock findQueryBlock(const Rewrite& r, size_t at)
{
    std::vector<int> d = tokenDepths(r);
    QueryBlock q;
    int depth = d[at];
    for (size_t k = at + 1; k-- > 0;) {
        if (d[k] < depth) break;
        if (d[k] == depth && r.isWord(k, "SELECT")) { q.select = k; break; }
    }
    if (q.select == kNone) return q;
    size_t i = q.select + 1;
    for (; i < r.toks.size(); ++i) {
        if (d[i] < depth || (d[i] == depth && isSetOperator(r, i))) break;
        if (d[i] == depth) {
            size_t n = markClause(r, i, q);
            if (n > 1) i += n - 1;
        }
    }
    q.end = i;
    return q;
}

size_t operandEnd(const Rewrite& r, size_t b)
{
    size_t k = b;
    if (k >= r.toks.size()) return k;
    if (r.isSym(k, "-") || r.isSym(k, "+")) ++k;
    if (r.isSym(k, "(")) return std::min(r.closeParen(k) + 1, r.toks.size());
    if (r.isWord(k, "CASE")) {
        int depth = 0;
        for (size_t j = k; j < r.toks.size(); ++j) {
            if (r.isWord(j, "CASE")) ++depth;
            else if (r.isWord(j, "END") && --depth == 0) return j + 1;
        }
        return r.toks.size();
    }
    while (r.isSym(k + 1, ".") && k + 2 < r.toks.size()) k += 2;
    if (r.toks[k].kind == TokenKind::Word && r.isSym(k + 1, "(")) {
        size_t e = std::min(r.closeParen(k + 1) + 1, r.toks.size());
        if (r.isWord(e, "OVER") && r.isSym(e + 1, "(")) e = std::min(r.closeParen(e + 1) + 1, r.toks.size());
        return e;
    }
    return k + 1;
}

size_t operandStart(const Rewrite& r, size_t last)
{
    size_t k = last;
    if (r.isSym(k, ")")) {
        k = r.openParen(k);
        // f(x) OVER (...): the analytic call is one operand
        if (k >= 2 && r.isWord(k - 1, "OVER") && r.isSym(k - 2, ")")) return operandStart(r, k - 2);
        if (k > 0 && r.toks[k - 1].kind == TokenKind::Word && !isClauseWord(r.toks[k - 1].key)) --k;
    } else if (r.isWord(k, "END")) {
        int depth = 0;
        for (size_t j = k + 1; j-- > 0;) {
            if (r.isWord(j, "END")) ++depth;
            else if (r.isWord(j, "CASE") && --depth == 0) { k = j; break; }
        }
    }
    while (k >= 2 && r.isSym(k - 1, ".") && r.isName(k - 2)) k -= 2;
    return k;
}

bool isClauseWord(const std::string& w)
{
    static const std::set<std::string> words = {"AND", "OR",   "NOT",      "IS",  "IN",  "LIKE", "BETWEEN", "THEN",
                                                "ELSE", "WHEN", "END",     "CASE", "AS", "DISTINCT", "ALL", "LIMIT",
                                                "BY",  "ASC",  "DESC",     "NULL", "PRIOR", "CONNECT_BY_ROOT"};
    return words.count(w) > 0 || clauseWords().count(w) > 0;
}

bool endsOperand(const Rewrite& r, size_t i)
{
    if (i >= r.toks.size()) return false;
    const WTok& t = r.toks[i];
    switch (t.kind) {
    case TokenKind::Number:
    case TokenKind::String:
    case TokenKind::QuotedName:
    case TokenKind::Bind: return true;
    case TokenKind::Word: {
        static const std::set<std::string> keywords = {"DEFAULT", "RETURN", "THEN", "ELSE",    "WHEN", "AND",  "OR",
                                                       "NOT",     "IN",     "IS",   "BETWEEN", "LIKE", "BY",   "LIMIT",
                                                       "CASE",    "AS",     "DISTINCT", "ALL"};
        // a clause word no name can take begins an operand; one a column may be named (OFFSET) may end one
        return !keywords.count(t.key) && !(clauseWords().count(t.key) && isReservedWord(t.key));
    }
    case TokenKind::Symbol: return t.key == ")";
    default: return false;
    }
}

std::vector<std::pair<size_t, size_t>> splitTopLevel(const Rewrite& r, size_t b, size_t e, const char* sep)
{
    std::vector<std::pair<size_t, size_t>> parts;
    int depth = 0, cases = 0;
    size_t start = b;
    for (size_t i = b; i < e; ++i) {
        if (r.isSym(i, "(")) ++depth;
        else if (r.isSym(i, ")")) --depth;
        else if (r.isWord(i, "CASE")) ++cases;
        else if (r.isWord(i, "END") && cases > 0) --cases;
        else if (depth == 0 && cases == 0 && (r.isSym(i, sep) || r.isWord(i, sep))) {
            // BETWEEN x AND y keeps its AND
            bool between = false;
            if (r.isWord(i, "AND")) {
                for (size_t k = i; k-- > start;) {
                    if (r.isWord(k, "AND")) break;
                    if (r.isWord(k, "BETWEEN")) { between = true; break; }
                }
            }
            if (between) continue;
            parts.emplace_back(start, i);
            start = i + 1;
        }
    }
    parts.emplace_back(start, e);
    return parts;
}

size_t findTopLevel(const Rewrite& r, size_t b, size_t e, std::initializer_list<const char*> words)
{
    int depth = 0, cases = 0;
    for (size_t i = b; i < e; ++i) {
        if (r.isSym(i, "(")) ++depth;
        else if (r.isSym(i, ")")) --depth;
        else if (r.isWord(i, "CASE")) ++cases;
        else if (r.isWord(i, "END") && cases > 0) --cases;
        else if (depth == 0 && cases == 0)
            for (const char* w : words)
                if (r.isWord(i, w)) return i;
    }
    return e;
}

std::vector<OrderKey> orderKeys(const Rewrite& r, size_t b, size_t e)
{
    if (!(r.isWord(b, "ORDER") && r.isWord(b + 1, "BY"))) failAt(r, b, 924, "missing BY keyword");
    std::vector<OrderKey> keys;
    for (auto [kb, ke] : splitTopLevel(r, b + 2, e, ",")) {
        OrderKey k{kb, ke};
        bool nullsFirst = false, nullsGiven = r.isWord(k.e - 2, "NULLS") && (r.isWord(k.e - 1, "FIRST") || r.isWord(k.e - 1, "LAST"));
        if (nullsGiven) {
            nullsFirst = r.isWord(k.e - 1, "FIRST");
            k.e -= 2;
        }
        if (r.isWord(k.e - 1, "DESC")) { k.desc = true; --k.e; }
        else if (r.isWord(k.e - 1, "ASC")) --k.e;
        k.nullsFlipped = nullsGiven && nullsFirst != k.desc;
        if (k.b == k.e) failAt(r, k.b, 936, "missing expression");
        keys.push_back(k);
    }
    if (keys.size() > kNullsFlipped) failAt(r, b, 3001, "unimplemented feature: so many ORDER BY keys are not supported by the sandbox database");
    return keys;
}

long long keyOrder(const std::vector<OrderKey>& keys)
{
    long long order = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].desc) order |= 1LL << i;
        if (keys[i].nullsFlipped) order |= 1LL << (kNullsFlipped + i);
    }
    return order;
}

TokenBuilder& TokenBuilder::sql(const std::string& text)
{
    TokenList list = tokenize(text);
    for (const Token& t : list.tokens) {
        switch (t.kind) {
        case TokenKind::Word: toks.push_back({t.kind, t.text, t.text, origin_, origin_}); break;
        case TokenKind::QuotedName: toks.push_back({t.kind, "", "\"" + t.text + "\"", origin_, origin_}); break;
        case TokenKind::String: toks.push_back({t.kind, "", text.substr(t.begin, t.end - t.begin), origin_, origin_}); break;
        case TokenKind::Symbol: toks.push_back({t.kind, t.text, t.text, origin_, origin_}); break;
        case TokenKind::Bind: toks.push_back({t.kind, "", ":" + t.text, origin_, origin_}); break;
        case TokenKind::End: break;
        default: toks.push_back({t.kind, "", t.text, origin_, origin_}); break;
        }
    }
    return *this;
}

TokenBuilder& TokenBuilder::copy(const Rewrite& r, size_t b, size_t e)
{
    toks.insert(toks.end(), r.toks.begin() + static_cast<long>(b), r.toks.begin() + static_cast<long>(e));
    return *this;
}

TokenBuilder& TokenBuilder::add(const std::vector<WTok>& more)
{
    toks.insert(toks.end(), more.begin(), more.end());
    return *this;
}

void replaceTokens(Rewrite& r, size_t b, size_t e, const std::vector<WTok>& with)
{
    r.toks.erase(r.toks.begin() + static_cast<long>(b), r.toks.begin() + static_cast<long>(e));
    r.toks.insert(r.toks.begin() + static_cast<long>(b), with.begin(), with.end());
}

void failAt(const Rewrite& r, size_t i, int code, const std::string& message)
{
    throw TranslationError{code, message, i < r.toks.size() ? r.toks[i].origin : (r.toks.empty() ? 0 : r.toks.back().originEnd)};
}

}  // namespace tvx::oracle::sandbox
