// The third argument of TO_CHAR, TO_DATE, TO_TIMESTAMP and TO_NUMBER: 'NLS_DATE_LANGUAGE = x
// NLS_NUMERIC_CHARACTERS = ''dg'' NLS_CURRENCY = ''text'' NLS_ISO_CURRENCY = territory'.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tvx::oracle::sandbox {

struct NlsParameters {
    std::optional<std::string> numericCharacters;  // the decimal character, then the group separator
    std::optional<std::string> currency;
};

// ORA-12702 for a text that is no such list; ORA-03001 for a date language other than
// AMERICAN or ENGLISH, the only one whose names the sandbox knows. Throws FormatError.
NlsParameters parseNlsParameters(std::string_view text);

// TO_CHAR's text of a number with the session's characters (".", ",", "$") as `nls` gives them.
std::string withNlsCharacters(std::string formatted, std::string_view fmt, const NlsParameters& nls);

}  // namespace tvx::oracle::sandbox
