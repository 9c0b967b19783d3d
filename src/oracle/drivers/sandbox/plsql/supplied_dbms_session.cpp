// DBMS_SESSION's application contexts and client identifier. Only the package a namespace was
// created USING may set or clear its attributes: anyone else gets ORA-01031, as in Oracle.
#include "oracle/drivers/sandbox/catalog/application_contexts.h"
#include "oracle/drivers/sandbox/plsql/supplied_args.h"
#include "oracle/drivers/sandbox/sandbox_connection.h"

namespace tvx::oracle::sandbox::plsql {
namespace {

std::string upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The namespace's definition, when the unit calling is its package.
ContextDefinition definitionForCaller(Engine& e, const std::string& ns)
{
    std::optional<ContextDefinition> d = findContext(e.connection().db(), ns);
    const auto& frames = e.frames();
    const Unit* caller = nullptr;
    for (auto it = frames.rbegin(); it != frames.rend() && !caller; ++it)
        if ((*it)->unit) caller = (*it)->unit.get();
    bool allowed = d && caller && (caller->type == "PACKAGE BODY" || caller->type == "PACKAGE") &&
                   caller->owner == d->schema && caller->name == d->package;
    if (!allowed) e.raise(1031, "insufficient privileges");
    return *d;
}

}  // namespace

bool dbmsSession(Engine& e, const std::string& proc, const NamePart& p)
{
    SessionContext& s = e.connection().context();
    if (proc == "SET_CONTEXT") {
        Args a(e, p, {"NAMESPACE", "ATTRIBUTE", "VALUE", "USERNAME", "CLIENT_ID"});
        std::string ns = upper(a.text(0));
        ContextDefinition d = definitionForCaller(e, ns);
        setContextValue(s, d, ns, a.text(1), a.text(2), a.text(4));
    } else if (proc == "CLEAR_CONTEXT") {
        Args a(e, p, {"NAMESPACE", "CLIENT_ID", "ATTRIBUTE"});
        std::string ns = upper(a.text(0));
        clearContextValues(s, definitionForCaller(e, ns), ns, a.text(2), a.text(1));
    } else if (proc == "CLEAR_ALL_CONTEXT") {
        std::string ns = upper(Args(e, p, {"NAMESPACE"}).text(0));
        clearContextValues(s, definitionForCaller(e, ns), ns, "", "");
    } else if (proc == "SET_IDENTIFIER") {
        s.clientIdentifier = Args(e, p, {"CLIENT_ID"}).text(0).substr(0, 64);
    } else if (proc == "CLEAR_IDENTIFIER") {
        s.clientIdentifier.clear();
    } else {
        return false;
    }
    return true;
}

}  // namespace tvx::oracle::sandbox::plsql
