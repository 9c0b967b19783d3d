// The number format elements TO_CHAR takes beyond digits, separators and signs: TM, RN, X,
// EEEE, V, B, PR and the currency elements L, C and U. Each is formatted here or rewritten into
// the plain elements.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tvx::oracle::sandbox {

// The text for `fmt` when it holds one of these elements; none when it holds only plain ones.
std::optional<std::string> formatNumberElements(double value, std::string_view fmt);

}  // namespace tvx::oracle::sandbox
