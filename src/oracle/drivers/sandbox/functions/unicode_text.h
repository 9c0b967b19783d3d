// Text as characters for the SQL functions that work on them (regular expressions, case): UTF-8
// decoded to wide characters and back, and the locale whose case rules cover every alphabet.
#pragma once

#include <locale>
#include <string>
#include <string_view>

namespace tvx::oracle::sandbox {

std::wstring decodeUtf8(std::string_view s);
std::string encodeUtf8(std::wstring_view s);
// C.UTF-8 (or another UTF-8 locale) when the machine has one, the classic locale otherwise.
const std::locale& characterLocale();

}  // namespace tvx::oracle::sandbox
