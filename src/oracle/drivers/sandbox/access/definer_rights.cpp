// Stored units run with their owner's rights (AUTHID DEFINER, Oracle's default): while one runs,
// names without a schema mean the owner's objects and the owner's privileges decide. The session
// user (USER, SESSION_USER) stays who logged on.
#include <sqlite3.h>

#include "oracle/drivers/sandbox/catalog/admin_words.h"

namespace tvx::oracle::sandbox {

void SandboxConnection::pushIdentity(const std::string& owner)
{
    SavedIdentity saved;
    saved.user = ctx_.user;
    saved.rightsUser = ctx_.rightsUser;
    saved.cacheTag = cacheTag_;
    saved.privileges = std::move(privileges_);
    saved.privilegesVersion = privilegesVersion_;
    saved.synonyms = std::move(synonyms_);
    saved.synonymsVersion = synonymsVersion_;
    identities_.push_back(std::move(saved));
    ctx_.user = ctx_.rightsUser = owner;
    // statements translated for one owner name other objects than the same text for another
    cacheTag_ = "\x01" + owner + "\x01";
    privilegesVersion_ = -1;
    refreshPrivileges();
    synonyms_ = readSynonyms(owner);
    synonymsVersion_ = privilegesVersion_;
}

void SandboxConnection::popIdentity()
{
    SavedIdentity& saved = identities_.back();
    ctx_.user = saved.user;
    ctx_.rightsUser = saved.rightsUser;
    cacheTag_ = saved.cacheTag;
    privileges_ = std::move(saved.privileges);
    privilegesVersion_ = -1;  // read again: the unit may have changed grants
    synonyms_ = std::move(saved.synonyms);
    synonymsVersion_ = saved.synonymsVersion;
    identities_.pop_back();
}

bool SandboxConnection::isCreator(const std::string& user)
{
    if (user == ctx_.sessionUser) return admin_;
    Stmt s(db_, "SELECT 1 FROM main.sbx_users WHERE username = ?1 AND is_admin = 1");
    s.text(1, user);
    return s.row();
}

}  // namespace tvx::oracle::sandbox
