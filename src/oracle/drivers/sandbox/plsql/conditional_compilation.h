// Conditional compilation: $IF ... $THEN ... $ELSIF ... $ELSE ... $END, $ERROR ... $END and the
// inquiry directives ($$PLSQL_UNIT, $$PLSQL_LINE ...), resolved on the source text before it is
// parsed, as Oracle's preprocessor does. Text left out becomes blanks with its line breaks kept,
// so lines and columns of what remains stay where they were.
#pragma once

#include <optional>
#include <string>

namespace tvx::oracle::sandbox::plsql {

// The release DBMS_DB_VERSION reports (the banner's 11.2).
constexpr int kDbVersion = 11;
constexpr int kDbRelease = 2;

// DBMS_DB_VERSION.VER_LE_v[_r]: whether this release is at or below v.r; none for another name.
std::optional<bool> dbVersionAtMost(const std::string& member);

// PLSQL_CCFLAGS ("name:value, ..."; values TRUE, FALSE, NULL or integers) that the units
// preprocessed while one lives see as $$name: a unit is compiled with the session's flags, or
// with those of its last compilation when loaded again.
class CcflagsScope {
public:
    explicit CcflagsScope(std::string flags);
    ~CcflagsScope();
    CcflagsScope(const CcflagsScope&) = delete;
    CcflagsScope& operator=(const CcflagsScope&) = delete;

private:
    std::string saved_;
};

// The text the parser sees. `type` is the unit's kind (BLOCK, PROCEDURE, PACKAGE BODY ...).
// Throws ParseError for a malformed directive or a $ERROR that is selected (PLS-00179).
std::string preprocessPlsql(const std::string& type, const std::string& text);

}  // namespace tvx::oracle::sandbox::plsql
