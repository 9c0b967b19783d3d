// Application contexts: namespaces made by CREATE CONTEXT ... USING package, whose attributes
// only that package sets (DBMS_SESSION.SET_CONTEXT) and SYS_CONTEXT reads. A local context's
// values belong to the session; an ACCESSED GLOBALLY one's to every session of the database.
#pragma once

#include <optional>
#include <string>

struct sqlite3;

namespace tvx::oracle::sandbox {

struct SessionContext;

struct ContextDefinition {
    std::string schema, package;
    bool global = false;
};

// The catalog's definition of namespace `ns` (upper case), if there is one.
std::optional<ContextDefinition> findContext(sqlite3* db, const std::string& ns);

// Namespace and attribute are names: case does not matter. An empty clientId means any client.
void setContextValue(SessionContext& s, const ContextDefinition& d, const std::string& ns, const std::string& attribute,
                     const std::string& value, const std::string& clientId);
// An empty attribute clears the whole namespace.
void clearContextValues(SessionContext& s, const ContextDefinition& d, const std::string& ns, const std::string& attribute,
                        const std::string& clientId);
// The session's value of ns.attribute: its own (local) one, else a global one set for its
// client identifier, else one set for any client.
std::optional<std::string> contextValue(SessionContext& s, const std::string& ns, const std::string& attribute);

}  // namespace tvx::oracle::sandbox
