// Compound triggers: the variables their timing points share live for one triggering statement.
// A statement's states are told apart by the engine's call depth when it runs: statements at one
// depth follow each other, and those a trigger runs are deeper.
#include <algorithm>

#include "oracle/drivers/sandbox/plsql/runtime.h"

namespace tvx::oracle::sandbox::plsql {

struct CompoundState {
    std::string label;  // OWNER.NAME
    size_t depth = 0;
    std::shared_ptr<const Unit> unit;  // its declarations' parse
    Scope scope;
};

Scope* compoundState(Engine& e, const LoadedTrigger& t)
{
    std::string label = t.owner + "." + t.name;
    size_t depth = e.frames().size();
    for (const auto& s : e.compoundStates_)
        if (s->label == label && s->depth == depth && s->unit == t.unit) return &s->scope;
    auto s = std::make_shared<CompoundState>();
    s->label = label;
    s->depth = depth;
    s->unit = t.unit;
    e.compoundStates_.push_back(s);
    Frame f;
    f.unit = t.unit;
    f.label = label;
    f.scope = &s->scope;
    FrameGuard g(e, f);
    e.declare(t.unit->decls, s->scope, nullptr);
    return &s->scope;
}

void endCompoundStatements(Engine& e)
{
    size_t depth = e.frames().size();
    auto& all = e.compoundStates_;
    all.erase(std::remove_if(all.begin(), all.end(), [&](const auto& s) { return s->depth >= depth; }), all.end());
}

}  // namespace tvx::oracle::sandbox::plsql
