// Text as it comes from the client library: AL32UTF8 bytes that a server may still have stored
// invalid (a database whose character set did not check them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tvx::oracle::oci {

bool isValidUtf8(std::string_view text);
// Plain ASCII, the common case: valid without looking at sequences. Inline, because most cells
// are a few bytes long and a call would cost more than the test.
inline bool isAscii(std::string_view text)
{
    uint64_t seen = 0;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        seen |= word;
    }
    for (; i < text.size(); ++i)
        seen |= static_cast<unsigned char>(text[i]);
    return (seen & 0x8080808080808080ull) == 0;
}
// The text with every invalid byte sequence replaced by U+FFFD.
std::string repairedUtf8(std::string_view text);
// The number of characters in the first `bytes` bytes of a UTF-8 text (a byte offset the server
// gives, turned into the character offset the access layer uses).
size_t charactersIn(std::string_view text, size_t bytes);
// The length of a text as the client counts CLOB offsets and amounts: UTF-16 code units (a
// character outside the Basic Multilingual Plane counts two).
uint64_t utf16Units(std::string_view text);
// The bytes of a lone first half of a surrogate pair at the end of `text` (a CLOB piece whose
// amount ended inside a four-byte character), or 0.
size_t danglingHighSurrogate(std::string_view text);
// The text without trailing blanks and line breaks.
std::string trimmedRight(std::string_view text);

}  // namespace tvx::oracle::oci
