// Oracle's privilege model as far as the sandbox has objects: the system privileges and roles a
// user holds, and the object privileges granted to the user or to PUBLIC (main.sbx_grants; a
// system privilege or role has an empty owner and object name). The sandbox's creator holds the
// DBA role, which carries every system privilege with the right to grant it.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace tvx::oracle::sandbox {

// What a privilege name is (names as written, upper case, single blanks).
bool isSystemPrivilege(const std::string& name);
const std::set<std::string>& systemPrivilegeNames();
bool isRole(const std::string& name);
bool isObjectPrivilege(const std::string& name);
// The object privileges ALL [PRIVILEGES] stands for on an object of `objectType` (TABLE, VIEW,
// SEQUENCE, PROCEDURE ...).
std::vector<std::string> allObjectPrivileges(const std::string& objectType);

// Removes the object grants that no longer trace back to the object's owner (or to a user who may
// grant any object privilege) through grants WITH GRANT OPTION: what a cascading REVOKE or
// DROP USER ... CASCADE takes, a cycle of such grants included.
void dropUntracedGrants(sqlite3* db);

class Privileges {
public:
    // Reads what `user` and PUBLIC were granted.
    void load(sqlite3* db, const std::string& user, bool creator);

    const std::string& user() const { return user_; }
    bool dba() const { return dba_; }
    // A system privilege ("CREATE ANY TABLE"): the DBA role holds them all.
    bool system(const std::string& privilege) const;
    // Whether the session holds the system privilege or role, as SESSION_PRIVS / SESSION_ROLES show.
    bool holds(const std::string& name) const;
    // ... and the right to grant it (WITH ADMIN OPTION, the DBA role or GRANT ANY PRIVILEGE/ROLE).
    bool mayGrantSystem(const std::string& privilege) const;
    // An object privilege ("SELECT") on OWNER.NAME: own objects, grants to the user or PUBLIC, and
    // `anyPrivilege` ("SELECT ANY TABLE") when given.
    bool object(const std::string& privilege, const std::string& owner, const std::string& name,
                const std::string& anyPrivilege = {}) const;
    // ... with the right to grant it on.
    bool mayGrantObject(const std::string& privilege, const std::string& owner, const std::string& name) const;
    // Whether the object shows in ALL_ views: own, some privilege on it, or SELECT ANY TABLE /
    // SELECT ANY DICTIONARY / the DBA role.
    bool maySee(const std::string& owner, const std::string& name) const;
    // Whether the last answer relied on a grant (statements that did are not kept prepared).
    bool usedGrant() const { return usedGrant_; }
    void clearUsedGrant() { usedGrant_ = false; }

private:
    bool hasAny(const std::string& owner, const std::string& name) const;

    std::string user_;
    bool creator_ = false;
    bool dba_ = false;
    std::map<std::string, bool> system_;   // privilege or role -> with admin option
    std::map<std::string, bool> objects_;  // "PRIVILEGE OWNER.NAME" -> with grant option
    std::set<std::string> visible_;        // "OWNER.NAME" with some privilege
    mutable bool usedGrant_ = false;
};

}  // namespace tvx::oracle::sandbox
