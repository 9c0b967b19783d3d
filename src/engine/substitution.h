// Substitution variables in statement texts: &name takes the value DEFINE gave it, &FIELD(n)
// the n-th column of the current row of the last query.
#pragma once

#include <string>

namespace tvx {

class TVxOracleScript;

// The text with every defined &name (and &FIELD(n)) reference replaced; undefined ones stay.
std::string SubstituteReferences(TVxOracleScript& script, const std::string& text);
// A console command's text with every defined &name replaced, as SQL*Plus does: a name is
// letters, digits, _ $ # (an optional "." closes it); undefined names stay. SET DEFINE OFF
// leaves the text alone, SET DEFINE c makes c start a reference.
std::string ReplaceConsoleReferences(TVxOracleScript& script, const std::string& text);
// The column name and the value of the current row that a FIELD(n) reference addresses; empty
// when no result set is open. A bad index raises ScriptError.
std::string FieldName(TVxOracleScript& script, const std::string& reference);
std::string FieldValue(TVxOracleScript& script, const std::string& reference);

}  // namespace tvx
