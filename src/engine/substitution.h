// Substitution variables in statement texts: &name takes the value DEFINE gave it, &FIELD(n)
// the n-th column of the current row of the last query.
#pragma once

#include <string>

namespace tvx {

class TVxOracleScript;

// The text with every defined &name (and &FIELD(n)) reference replaced; undefined ones stay.
std::string SubstituteReferences(TVxOracleScript& script, const std::string& text);
// The column name and the value of the current row that a FIELD(n) reference addresses; empty
// when no result set is open. A bad index raises ScriptError.
std::string FieldName(TVxOracleScript& script, const std::string& reference);
std::string FieldValue(TVxOracleScript& script, const std::string& reference);

}  // namespace tvx
