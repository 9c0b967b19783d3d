// One query block of a statement being rewritten (SELECT ... up to a set operator or the end of
// its parentheses), with its clauses found at its own depth; and a builder of new token lists.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {

inline constexpr size_t kNone = static_cast<size_t>(-1);

struct QueryBlock {
    size_t select = kNone;  // the SELECT word
    size_t end = kNone;     // one past the block's last token
    size_t from = kNone, where = kNone, startWith = kNone, connectBy = kNone, groupBy = kNone, having = kNone,
           orderBy = kNone, tail = kNone;  // tail: FETCH, OFFSET, LIMIT or FOR UPDATE

    // The end of the clause starting at `clause`: the next clause or the block's end.
    size_t clauseEnd(size_t clause) const;
};

// Whether the block is a branch of UNION, INTERSECT or MINUS (it may not have an ORDER BY).
bool inSetOperation(const Rewrite& r, const QueryBlock& q);

// Parenthesis depth of every token.
std::vector<int> tokenDepths(const Rewrite& r);

// The query block holding token `at` at that token's depth; select == kNone when there is none.
QueryBlock findQueryBlock(const Rewrite& r, size_t at);

// One past the operand that starts at `b`: a (qualified) name, a call (with its OVER (...)), a
// parenthesised expression, a literal or a CASE ... END.
size_t operandEnd(const Rewrite& r, size_t b);

// The first index of the operand that ends at `last` (inclusive).
size_t operandStart(const Rewrite& r, size_t last);

// Words after which a following word is not a select-list alias: the clause words of the rule
// table and the operators' words.
bool isClauseWord(const std::string& w);


// Whether token i can end an operand, so that a + or - after it is binary: a literal, a name
// that is no keyword, or a closing parenthesis.
bool endsOperand(const Rewrite& r, size_t i);

// Top-level splits of [b, e) at the symbol or word `sep`: the pieces' [begin, end) ranges.
std::vector<std::pair<size_t, size_t>> splitTopLevel(const Rewrite& r, size_t b, size_t e, const char* sep);

// The first index in [b, e) of one of `words` outside parentheses and CASE ... END, or e.
size_t findTopLevel(const Rewrite& r, size_t b, size_t e, std::initializer_list<const char*> words);

// One key of ORDER BY key [ASC | DESC] [NULLS FIRST | LAST], ... inside an ordered aggregate.
struct OrderKey {
    size_t b, e;  // the key expression
    bool desc = false;
    bool nullsFlipped = false;  // NULLS FIRST ascending or NULLS LAST descending
};

// The keys of ORDER BY ... between `b` (the ORDER word) and `e`.
std::vector<OrderKey> orderKeys(const Rewrite& r, size_t b, size_t e);

// The keys' order as the sandbox's ordered aggregates take it (sort_keys.h).
long long keyOrder(const std::vector<OrderKey>& keys);

// New tokens made of SQL text written here and of ranges copied from the statement.
class TokenBuilder {
public:
    explicit TokenBuilder(size_t origin) : origin_(origin) {}
    TokenBuilder& sql(const std::string& text);
    TokenBuilder& copy(const Rewrite& r, size_t b, size_t e);
    TokenBuilder& add(const std::vector<WTok>& toks);
    std::vector<WTok> toks;

private:
    size_t origin_;
};

// Replaces tokens [b, e) by `with`.
void replaceTokens(Rewrite& r, size_t b, size_t e, const std::vector<WTok>& with);

[[noreturn]] void failAt(const Rewrite& r, size_t i, int code, const std::string& message);

}  // namespace tvx::oracle::sandbox
