#include "oracle/drivers/sandbox/access/privileges.h"

#include <sqlite3.h>

namespace tvx::oracle::sandbox {
const std::set<std::string>& systemPrivilegeNames()
{
    static const std::set<std::string> names = {
        "ALTER ANY INDEX",       "ALTER ANY PROCEDURE",   "ALTER ANY SEQUENCE",    "ALTER ANY TABLE",
        "ANALYZE ANY",           "LOCK ANY TABLE",
        "ALTER ANY TRIGGER",     "ALTER SESSION",         "ALTER USER",            "COMMENT ANY TABLE",
        "CREATE ANY CONTEXT",    "DROP ANY CONTEXT",      "CREATE JOB",
        "CREATE ANY INDEX",      "CREATE ANY PROCEDURE",  "CREATE ANY SEQUENCE",   "CREATE ANY TABLE",
        "CREATE ANY SYNONYM",    "DROP ANY SYNONYM",      "DROP PUBLIC SYNONYM",
        "CREATE ANY TRIGGER",    "CREATE ANY TYPE",       "CREATE ANY VIEW",       "CREATE DATABASE LINK",
        "CREATE MATERIALIZED VIEW", "CREATE PROCEDURE",   "CREATE PUBLIC SYNONYM", "CREATE SYNONYM",
        "CREATE SEQUENCE",       "CREATE SESSION",        "CREATE TABLE",          "CREATE TRIGGER",
        "CREATE TYPE",           "CREATE USER",           "CREATE VIEW",           "DELETE ANY TABLE",
        "DROP ANY INDEX",        "DROP ANY PROCEDURE",    "DROP ANY SEQUENCE",     "DROP ANY TABLE",
        "DROP ANY TRIGGER",      "DROP ANY TYPE",         "DROP ANY VIEW",         "DROP USER",
        "EXECUTE ANY PROCEDURE", "EXECUTE ANY TYPE",      "GRANT ANY OBJECT PRIVILEGE", "GRANT ANY PRIVILEGE",
        "GRANT ANY ROLE",        "INSERT ANY TABLE",      "SELECT ANY DICTIONARY", "SELECT ANY SEQUENCE",
        "SELECT ANY TABLE",      "UNLIMITED TABLESPACE",  "UPDATE ANY TABLE",
    };
    return names;
}

namespace {

std::string text(sqlite3_stmt* st, int column)
{
    const unsigned char* v = sqlite3_column_text(st, column);
    return v ? reinterpret_cast<const char*>(v) : "";
}

}  // namespace

bool isSystemPrivilege(const std::string& name) { return systemPrivilegeNames().count(name) > 0; }

bool isRole(const std::string& name) { return name == "DBA" || name == "CONNECT" || name == "RESOURCE"; }

bool isObjectPrivilege(const std::string& name)
{
    static const std::set<std::string> names = {"ALTER", "DEBUG", "DELETE", "EXECUTE", "INDEX", "INSERT",
                                                "READ",  "REFERENCES", "SELECT", "UPDATE"};
    return names.count(name) > 0;
}

std::vector<std::string> allObjectPrivileges(const std::string& objectType)
{
    if (objectType == "SEQUENCE") return {"ALTER", "SELECT"};
    if (objectType == "VIEW") return {"DELETE", "INSERT", "REFERENCES", "SELECT", "UPDATE"};
    if (objectType == "TABLE") return {"ALTER", "DELETE", "INDEX", "INSERT", "REFERENCES", "SELECT", "UPDATE"};
    return {"DEBUG", "EXECUTE"};
}

void Privileges::load(sqlite3* db, const std::string& user, bool creator)
{
    user_ = user;
    creator_ = creator;
    system_.clear();
    objects_.clear();
    visible_.clear();
    sqlite3_stmt* st = nullptr;
    const char* sql = "SELECT privilege, coalesce(owner, ''), coalesce(object_name, ''), grantable = 'YES' "
                      "FROM main.sbx_grants WHERE grantee IN (?1, 'PUBLIC')";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, user.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string privilege = text(st, 0), owner = text(st, 1), name = text(st, 2);
            bool option = sqlite3_column_int(st, 3) != 0;
            if (owner.empty()) {
                system_[privilege] = system_[privilege] || option;
            } else {
                bool& o = objects_[privilege + " " + owner + "." + name];
                o = o || option;
                visible_.insert(owner + "." + name);
            }
        }
    }
    sqlite3_finalize(st);
    // the CONNECT role carries CREATE SESSION, as in Oracle since 10g Release 2
    if (system_.count("CONNECT")) system_.emplace("CREATE SESSION", false);
    dba_ = creator_ || system_.count("DBA") > 0;
}

bool Privileges::system(const std::string& privilege) const
{
    if (creator_) return true;
    if (dba_ || system_.count(privilege)) {
        usedGrant_ = true;
        return true;
    }
    return false;
}

bool Privileges::holds(const std::string& name) const
{
    if (isRole(name)) return creator_ ? name == "DBA" : system_.count(name) > 0;
    return dba_ || system_.count(name) > 0;
}

bool Privileges::mayGrantSystem(const std::string& privilege) const
{
    if (creator_) return true;
    auto it = system_.find(privilege);
    bool granted = dba_ || (it != system_.end() && it->second) ||
                   system_.count(isRole(privilege) ? "GRANT ANY ROLE" : "GRANT ANY PRIVILEGE");
    usedGrant_ = usedGrant_ || granted;
    return granted;
}

bool Privileges::object(const std::string& privilege, const std::string& owner, const std::string& name,
                        const std::string& anyPrivilege) const
{
    if (owner == user_ || creator_) return true;
    if (objects_.count(privilege + " " + owner + "." + name) || (!anyPrivilege.empty() && system(anyPrivilege))) {
        usedGrant_ = true;
        return true;
    }
    return false;
}

bool Privileges::mayGrantObject(const std::string& privilege, const std::string& owner, const std::string& name) const
{
    if (owner == user_ || creator_) return true;
    auto it = objects_.find(privilege + " " + owner + "." + name);
    return (it != objects_.end() && it->second) || system("GRANT ANY OBJECT PRIVILEGE");
}

bool Privileges::hasAny(const std::string& owner, const std::string& name) const
{
    return visible_.count(owner + "." + name) > 0;
}

bool Privileges::maySee(const std::string& owner, const std::string& name) const
{
    if (owner == user_ || creator_) return true;
    return (!name.empty() && hasAny(owner, name)) || system("SELECT ANY TABLE") || system("SELECT ANY DICTIONARY");
}

}  // namespace tvx::oracle::sandbox
