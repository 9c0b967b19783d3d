#include "oracle/drivers/sandbox/catalog/synonyms.h"

#include <map>
#include <set>

namespace tvx::oracle::sandbox {
namespace {

using Key = std::pair<std::string, std::string>;  // owner, name

// Follows a synonym to what its chain ends at: an owner.object that is no synonym itself.
SynonymTarget follow(const std::map<Key, Key>& synonyms, Key at)
{
    std::set<Key> seen;
    for (;;) {
        auto it = synonyms.find(at);
        if (it == synonyms.end()) return SynonymTarget{at.first, at.second};
        if (!seen.insert(at).second) {
            SynonymTarget loop;
            loop.looping = true;
            return loop;
        }
        at = it->second;
    }
}

}  // namespace

SynonymMap resolveSynonyms(const std::vector<SynonymRow>& rows, const std::string& user)
{
    std::map<Key, Key> synonyms;
    for (const SynonymRow& r : rows) synonyms[{r.owner, r.name}] = {r.targetOwner, r.targetName};
    SynonymMap map;
    for (const SynonymRow& r : rows) {
        SynonymTarget t = follow(synonyms, {r.owner, r.name});
        if (r.owner == "PUBLIC") {
            t.isPublic = true;
            map.emplace(r.name, t);  // a private synonym of the user's own with this name wins
            continue;
        }
        map[r.owner + "." + r.name] = t;
        if (r.owner == user) map[r.name] = t;
    }
    return map;
}

}  // namespace tvx::oracle::sandbox
