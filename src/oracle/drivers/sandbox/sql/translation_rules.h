// The translator's rules as one declared table: each rule's name, its phase and the words (or
// symbols) whose presence calls for it. The INSERT fast path, which runs a statement as written
// when no rule is called for, takes its words from this table.
#pragma once

#include <string>
#include <vector>

namespace tvx::oracle::sandbox {

enum class Phase {
    Check,      // refuse what the sandbox cannot run, before anything is rewritten
    Statement,  // what the statement is: its parenthesised queries, scripts of several statements
    Names,      // names, pseudo-columns and literals become SQLite's
    Clauses,    // the clauses of each query block
    Operators,  // operators as calls that take whole operands
    Final,      // checks added to the finished statement
};

// One rule; `apply` rewrites the statement held by a T.
template <class T>
struct TranslationRule {
    const char* name;
    Phase phase;
    std::vector<std::string> triggers;  // none: the rule looks at every statement
    void (*apply)(T&);
};

struct TranslationRuleInfo {
    std::string name;
    Phase phase;
    std::vector<std::string> triggers;
};

// The table, in the order the rules run.
std::vector<TranslationRuleInfo> translationRules();

}  // namespace tvx::oracle::sandbox
