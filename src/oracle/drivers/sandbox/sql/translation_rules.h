// The translator's rules as one declared table: each rule's name, its phase, the words (or
// symbols) whose presence calls for it and the clauses its construct begins. The INSERT fast
// path, which runs a statement as written when no rule is called for, takes its words from this
// table; the rewrites that must tell a clause from an alias take the clause words from it.
#pragma once

#include <set>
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
    // words with which the construct begins a clause after a table or an expression (CONNECT BY,
    // PIVOT, FETCH FIRST): never an alias there
    std::vector<std::string> clauses = {};
};

struct TranslationRuleInfo {
    std::string name;
    Phase phase;
    std::vector<std::string> triggers;
    std::vector<std::string> clauses;
};

// The table, in the order the rules run.
std::vector<TranslationRuleInfo> translationRules();

// The clauses of SQL that SQLite reads as they are (WHERE, GROUP BY, JOIN ...).
const std::vector<std::string>& plainClauseWords();

// Every word that begins a clause: the rules' and the plain ones.
const std::set<std::string>& clauseWords();

}  // namespace tvx::oracle::sandbox
