// NLS_UPPER, NLS_LOWER and NLS_INITCAP with 'NLS_SORT = name': the case rules of a linguistic
// sort (XDutch's IJ, XGerman's SS for ß, XTurkish's dotted and dotless i).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tvx::oracle::sandbox {

enum class LetterCase { Upper, Lower, Initial };

// The text in that case under the sort's rules.
std::string linguisticCase(std::string_view text, LetterCase how, std::string_view sort);

// The sort named by an 'NLS_SORT = name' parameter, upper-cased; nothing when the text is no such parameter.
std::optional<std::string> nlsSortParameter(std::string_view param);

}  // namespace tvx::oracle::sandbox
