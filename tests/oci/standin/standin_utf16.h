// How the client counts a CLOB held as AL32UTF8 text: in UTF-16 code units, as the server keeps
// CLOBs of a multibyte database (a character outside the Basic Multilingual Plane counts two).
// An offset or amount that ends between the two halves of such a character cuts it: each half
// then travels alone, encoded on its own in three bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace standin {

// Where a unit offset falls in a UTF-8 text.
struct UnitPosition {
    size_t byte = 0;        // start of the character holding the unit (or the end of the text)
    uint64_t points = 0;    // characters before it, as the sandbox counts positions
    bool midPair = false;   // the unit is the second half of a four-byte character
};

size_t utf8SequenceBytes(unsigned char lead);
uint64_t utf16Units(std::string_view text);
UnitPosition unitPosition(std::string_view text, uint64_t units);
// The lone high (first) or low (second) surrogate of the four-byte character at `text`.
std::string surrogateHalf(std::string_view fourBytes, bool high);

}  // namespace standin
