#include "engine/script_scanner.h"

#include <array>

namespace tvx {
namespace {

bool isWordChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '#' || static_cast<unsigned char>(c) >= 0x80;
}

char closingOf(char open)
{
    switch (open) {
    case '[': return ']';
    case '{': return '}';
    case '(': return ')';
    case '<': return '>';
    default: return open;
    }
}

// Whether a q-quote (q'X, Q'X, nq'X, NQ'X) begins at i; the delimiter X is at i + 2.
bool startsQQuote(std::string_view s, size_t i)
{
    if (i + 2 >= s.size() || s[i + 1] != '\'' || s[i + 2] == ' ' || s[i + 2] == '\t') return false;
    const size_t start = i > 0 && (s[i - 1] == 'n' || s[i - 1] == 'N') ? i - 1 : i;
    return start == 0 || !isWordChar(s[start - 1]);
}

// Copies the text of a literal or quoted name from i up to and including its end; false
// when the line ends first.
bool copyText(std::string_view s, size_t& i, ScanState& state, std::string& out)
{
    size_t end = std::string_view::npos;
    if (state.mode == ScanState::QQuote) {
        for (size_t k = s.find(state.close, i); k != std::string_view::npos; k = s.find(state.close, k + 1))
            if (k + 1 < s.size() && s[k + 1] == '\'') {
                end = k + 1;
                break;
            }
    } else {
        end = s.find(state.mode == ScanState::Quote ? '\'' : '"', i);
    }
    if (end == std::string_view::npos) {
        out.append(s.substr(i));
        i = s.size();
        return false;
    }
    out.append(s.substr(i, end + 1 - i));
    i = end + 1;
    state = ScanState{};
    return true;
}

// The characters that may change the state.
constexpr auto kSpecial = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : std::string_view("'\"-/qQ")) t[c] = true;
    return t;
}();

}  // namespace

std::string StripComments(std::string_view s, ScanState& state)
{
    std::string out;
    out.reserve(s.size());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        if (state.mode == ScanState::BlockComment) {
            const size_t close = s.find("*/", i);
            if (close == std::string_view::npos) break;
            state = ScanState{};
            i = close + 2;
            continue;
        }
        if (state.inText()) {
            if (!copyText(s, i, state, out)) break;
            continue;
        }
        // Copy the plain run up to the next character that may change the state.
        size_t j = i;
        while (j < n && !kSpecial[static_cast<unsigned char>(s[j])]) ++j;
        out.append(s.substr(i, j - i));
        i = j;
        if (i == n) break;
        const char c = s[i];
        const char next = i + 1 < n ? s[i + 1] : '\0';
        if (c == '\'' || c == '"') {
            state.mode = c == '\'' ? ScanState::Quote : ScanState::DoubleQuote;
            out += c;
            ++i;
        } else if (c == '-' && next == '-') {
            break;
        } else if (c == '/' && next == '*') {
            state.mode = ScanState::BlockComment;
            i += 2;
        } else if ((c == 'q' || c == 'Q') && startsQQuote(s, i)) {
            state.mode = ScanState::QQuote;
            state.close = closingOf(s[i + 2]);
            out.append(s.substr(i, 3));
            i += 3;
        } else {
            out += c;
            ++i;
        }
    }
    // A plain literal or a quoted name ends with its line, as SQL*Plus reads them: an apostrophe
    // left open must not swallow the rest of the script. Only a q-quote goes on.
    if (state.mode == ScanState::Quote || state.mode == ScanState::DoubleQuote)
        state = ScanState{};
    return out;
}

}  // namespace tvx
