// Tab stops every eight characters, as terminals keep them: runs of blanks written as tabs
// (SET TAB ON) and tabs shown again as the blanks they stand for.
#pragma once

#include <string>
#include <string_view>

namespace tvx {

constexpr size_t kTabStop = 8;

// `line` with each run of two or more blanks that reaches a tab stop written as tabs; a
// character counts one column, however many bytes it takes in UTF-8.
std::string BlanksToTabs(std::string_view line);

// `text` with each tab replaced by the blanks up to the next stop, the text beginning at
// `column` of its line.
std::string TabsToBlanks(std::string_view text, size_t column = 0);

}  // namespace tvx
