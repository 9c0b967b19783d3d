// Text as it comes from the client library: AL32UTF8 bytes that a server may still have stored
// invalid (a database whose character set did not check them).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tvx::oracle::oci {

bool isValidUtf8(std::string_view text);
// The text with every invalid byte sequence replaced by U+FFFD.
std::string repairedUtf8(std::string_view text);
// The number of characters in the first `bytes` bytes of a UTF-8 text (a byte offset the server
// gives, turned into the character offset the access layer uses).
size_t charactersIn(std::string_view text, size_t bytes);
// The text without trailing blanks and line breaks.
std::string trimmedRight(std::string_view text);

}  // namespace tvx::oracle::oci
