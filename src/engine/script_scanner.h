// The lexical state of a script carried from line to line while it is cut into commands: whether
// a line begins inside a block comment or a q-quoted literal (plain literals and quoted names end
// with their line, as SQL*Plus reads them). Only comments are removed; literals and quoted names
// stay as text, and what is inside them ("--", "/*", ";", a "/" line) is never taken for a
// comment or a terminator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tvx {

struct ScanState {
    enum Mode : uint8_t { Code, BlockComment, Quote, QQuote, DoubleQuote };
    Mode mode = Code;
    char close = 0;  // the closing character of a q-quote, before its apostrophe

    // Inside a literal or a quoted name: a line end there is part of the text.
    bool inText() const { return mode == Quote || mode == QQuote || mode == DoubleQuote; }
    // Console commands are one-line texts of their own: a quote never carries past their lines.
    void endConsoleLine()
    {
        if (inText()) *this = ScanState{};
    }
};

// The line without its comments, scanned from `state`, which is left as the line ends.
std::string StripComments(std::string_view line, ScanState& state);

}  // namespace tvx
