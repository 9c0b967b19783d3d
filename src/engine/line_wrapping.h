// Cutting one line of text to a width the way SQL*Plus does for wrapped columns and server
// output: in chunks of the width, at word boundaries, or cut off.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tvx {

enum class WrapMode { Wrapped, WordWrapped, Truncated };

// The lines `text` prints as at most `width` characters each (the text itself when it fits or
// the width is 0). Word wrapping breaks at blanks, drops the blanks at each break and cuts a
// word longer than the width.
std::vector<std::string> WrapText(std::string_view text, int width, WrapMode mode);

}  // namespace tvx
