// Synonyms as the catalog keeps them, and the names they give one user.
#pragma once

#include <string>
#include <vector>

#include "oracle/drivers/sandbox/sql/sql_translator.h"

namespace tvx::oracle::sandbox {

struct SynonymRow {
    std::string owner;  // PUBLIC for a public synonym
    std::string name, targetOwner, targetName;
};

// The names `user` may use that are synonyms, each followed to the object at the end of its
// chain: the user's own private synonyms by name, public ones by name unless a private one has
// it, and every private synonym as OWNER.NAME.
SynonymMap resolveSynonyms(const std::vector<SynonymRow>& rows, const std::string& user);

}  // namespace tvx::oracle::sandbox
