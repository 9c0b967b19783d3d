// Bind variables declared with VARIABLE, as statements use them.
#pragma once

#include <memory>
#include <string>

namespace tvx {

class TVxOracleScript;
struct TVariableData;
namespace oracle { class Query; class LobLocator; }

// The type codes of VARIABLE that need care when bound.
constexpr int kVariableNumber = 2;
constexpr int kVariableClob = 112;

// A CLOB variable always carries a locator, also when it was first declared with another type,
// so nothing that uses it has to cope with a missing one.
const std::shared_ptr<oracle::LobLocator>& EnsureLob(TVxOracleScript& script, TVariableData& data);
// Binds every declared variable that `text` names into `target`; the others are left to the
// server, which reports them.
void BindVariables(TVxOracleScript& script, oracle::Query& target, const std::string& text);
// Copies the bound values back into their variables after the statement ran.
void ReadBackVariables(TVxOracleScript& script, oracle::Query& target);

}  // namespace tvx
