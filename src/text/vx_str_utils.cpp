#include "text/vx_str_utils.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tvx {

namespace {

inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
inline bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
inline bool IsAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The byte length of the code point that starts at s[i] (1 for a stray byte).
size_t CharBytes(std::string_view s, size_t i) {
    size_t j = i + 1;
    while (j < s.size() && IsContinuation(s[j])) ++j;
    return j - i;
}

// The code points of `chars`, as byte strings, for membership tests on non-ASCII text.
std::vector<std::string_view> SplitChars(std::string_view chars) {
    std::vector<std::string_view> out;
    for (size_t i = 0; i < chars.size();) {
        size_t n = CharBytes(chars, i);
        out.push_back(chars.substr(i, n));
        i += n;
    }
    return out;
}

bool ContainsChar(const std::vector<std::string_view>& set, std::string_view ch) {
    return std::find(set.begin(), set.end(), ch) != set.end();
}

// Byte offset of the nearest occurrence of any non-empty delimiter at or after `from`, or npos.
size_t NearestDelimiter(std::string_view s, const std::vector<std::string>& delimiters, size_t from,
                        bool& endOfString) {
    size_t end = std::string_view::npos;
    endOfString = false;
    for (const std::string& d : delimiters) {
        if (d == kEndOfString) {
            endOfString = true;
            continue;
        }
        if (d.empty()) continue;  // an empty delimiter is never found
        size_t p = s.find(d, from);
        if (p < end) end = p;
    }
    return end;
}

}  // namespace

// --- Characters of UTF-8 text -------------------------------------------------------------

size_t Utf8Length(std::string_view s) {
    size_t n = 0;
    for (char c : s) n += !IsContinuation(c);
    return n;
}

size_t Utf8ByteOffset(std::string_view s, size_t chars) {
    size_t i = 0;
    while (i < s.size() && chars > 0) {
        i += CharBytes(s, i);
        --chars;
    }
    return i;
}

std::string Utf8Left(std::string_view s, size_t chars) {
    return std::string(s.substr(0, Utf8ByteOffset(s, chars)));
}

std::string Utf8Mid(std::string_view s, size_t from, size_t count) {
    size_t b = Utf8ByteOffset(s, from);
    std::string_view rest = s.substr(b);
    if (count == std::string::npos) return std::string(rest);
    return std::string(rest.substr(0, Utf8ByteOffset(rest, count)));
}

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

std::string TrimLeft(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && IsBlank(s[b])) ++b;
    return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(0, e));
}

std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// --- Words and positions ------------------------------------------------------------------

std::string ExtractWord(int n, std::string_view s, std::string_view delimiters) {
    if (n < 1 || s.empty()) return {};
    if (IsAscii(delimiters)) {
        std::array<bool, 256> isDelim{};
        for (char d : delimiters) isDelim[static_cast<unsigned char>(d)] = true;
        size_t start = 0;
        for (int word = 1; word < n; ++word) {
            size_t i = start;
            while (i < s.size() && !isDelim[static_cast<unsigned char>(s[i])]) ++i;
            if (i == s.size()) return {};  // fewer than n - 1 delimiters
            start = i + 1;
        }
        size_t end = start;
        while (end < s.size() && !isDelim[static_cast<unsigned char>(s[end])]) ++end;
        return std::string(s.substr(start, end - start));
    }
    // Delimiters beyond ASCII: compare whole code points.
    std::vector<std::string_view> set = SplitChars(delimiters);
    int word = 1;
    size_t start = 0;
    for (size_t i = 0; i < s.size();) {
        size_t len = CharBytes(s, i);
        if (ContainsChar(set, s.substr(i, len))) {
            if (word == n) return std::string(s.substr(start, i - start));
            ++word;
            start = i + len;
        }
        i += len;
    }
    return word == n ? std::string(s.substr(start)) : std::string();
}

int WordStart(std::string_view s, int n) {
    int length = static_cast<int>(Utf8Length(s));
    if (n < 2) return length + 1;
    int spaces = 0;
    int pos = 0;  // character position of the current byte
    for (size_t i = 0; i < s.size(); ++i) {
        if (IsContinuation(s[i])) continue;
        ++pos;
        if (s[i] == ' ' && ++spaces == n - 1) return pos + 1;
    }
    return length + 1;
}

int CountSpaces(std::string_view s) { return static_cast<int>(std::count(s.begin(), s.end(), ' ')); }

std::string JoinWords(std::string_view s, const std::vector<int>& indexes) {
    std::string out;
    for (int index : indexes) {
        out += ' ';
        out += ExtractWord(index, s, " ");
    }
    return TrimLeft(out);
}

int CountSegments(std::string_view s, std::string_view delimiters) {
    if (s.empty()) return 0;
    int count = 0;
    if (IsAscii(delimiters)) {
        for (char c : s) count += delimiters.find(c) != std::string_view::npos;
    } else {
        std::vector<std::string_view> set = SplitChars(delimiters);
        for (size_t i = 0; i < s.size();) {
            size_t len = CharBytes(s, i);
            count += ContainsChar(set, s.substr(i, len));
            i += len;
        }
    }
    return count + 1;
}

// --- Cutting at delimiters ----------------------------------------------------------------

std::string TextUntil(std::string_view s, const std::vector<std::string>& delimiters, int from) {
    if (from < 1) from = 1;
    size_t begin = Utf8ByteOffset(s, static_cast<size_t>(from - 1));
    if (static_cast<size_t>(from - 1) > Utf8Length(s)) return {};
    bool endOfString = false;
    size_t end = NearestDelimiter(s, delimiters, begin, endOfString);
    if (end == std::string_view::npos) {
        if (!endOfString) return {};
        end = s.size();
    }
    return Trim(s.substr(begin, end - begin));
}

std::string ValueAfter(std::string_view s, std::string_view key, const std::vector<std::string>& delimiters) {
    if (key.empty()) return {};
    size_t k = s.find(key);
    if (k == std::string_view::npos) return {};
    size_t begin = k + key.size();
    bool endOfString = false;  // "the end" is the fallback here anyway
    size_t end = NearestDelimiter(s, delimiters, begin, endOfString);
    if (end == std::string_view::npos) end = s.size();
    return Trim(s.substr(begin, end - begin));
}

std::string PadRight(std::string_view s, int width) {
    std::string out(s);
    size_t length = Utf8Length(s);
    if (width > 0 && length < static_cast<size_t>(width)) out.append(static_cast<size_t>(width) - length, ' ');
    return out;
}

std::string InsertBreaks(std::string_view s, int width) {
    if (width <= 0) return std::string(s);
    std::string out;
    out.reserve(s.size() + s.size() / static_cast<size_t>(width) + 1);
    int inChunk = 0;
    for (size_t i = 0; i < s.size();) {
        size_t len = CharBytes(s, i);
        out.append(s.substr(i, len));
        i += len;
        if (++inChunk == width) {
            out += '\t';
            inChunk = 0;
        }
    }
    return out;
}

// --- Characters ---------------------------------------------------------------------------

std::string CollapseSpaces(std::string_view s) {
    // Trimming first gives the same text (the ends hold no inner run) without a second copy.
    std::string out = Trim(s);
    size_t to = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (i == 0 || out[i] != ' ' || out[i - 1] != ' ') out[to++] = out[i];
    out.resize(to);
    return out;
}

std::string DeleteChars(std::string_view s, std::string_view chars) {
    std::string out;
    out.reserve(s.size());
    if (IsAscii(chars)) {
        for (char c : s)
            if (chars.find(c) == std::string_view::npos) out += c;
        return out;
    }
    std::vector<std::string_view> set = SplitChars(chars);
    for (size_t i = 0; i < s.size();) {
        size_t len = CharBytes(s, i);
        std::string_view ch = s.substr(i, len);
        if (!ContainsChar(set, ch)) out.append(ch);
        i += len;
    }
    return out;
}

// --- Script text --------------------------------------------------------------------------

std::string StripLineComments(std::string_view line, bool& inBlock) {
    std::string out;
    out.reserve(line.size());
    bool inQuote = false;
    size_t i = 0;
    const size_t n = line.size();
    while (i < n) {
        if (inBlock) {
            size_t close = line.find("*/", i);
            if (close == std::string_view::npos) break;  // the whole rest is comment
            inBlock = false;
            i = close + 2;
            continue;
        }
        // Copy the plain run up to the next character that may change the state.
        size_t j = i;
        if (inQuote) {
            j = line.find('\'', i);
            if (j == std::string_view::npos) j = n;
        } else {
            while (j < n && line[j] != '\'' && line[j] != '-' && line[j] != '/') ++j;
        }
        out.append(line.substr(i, j - i));
        i = j;
        if (i == n) break;
        char c = line[i];
        char next = i + 1 < n ? line[i + 1] : '\0';
        if (c == '\'') {
            inQuote = !inQuote;
            out += c;
            ++i;
        } else if (c == '-' && next == '-') {
            break;
        } else if (c == '/' && next == '*') {
            inBlock = true;
            i += 2;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::string RemoveComments(std::string_view s, bool keepHints) {
    enum class State { Normal, Quote, BlockComment, LineComment };
    std::string out;
    out.reserve(s.size());
    State state = State::Normal;
    const size_t n = s.size();
    size_t i = 0;
    auto at = [&](size_t k) { return k < n ? s[k] : '\0'; };
    while (i < n) {
        switch (state) {
        case State::Normal: {
            size_t j = i;
            while (j < n && s[j] != '\'' && s[j] != '/' && s[j] != '-') ++j;
            out.append(s.substr(i, j - i));
            i = j;
            if (i == n) break;
            char c = s[i];
            bool opensBlock = c == '/' && at(i + 1) == '*';
            bool opensLine = c == '-' && at(i + 1) == '-';
            if ((opensBlock || opensLine) && !(keepHints && at(i + 2) == '+')) {
                state = opensBlock ? State::BlockComment : State::LineComment;
                i += 2;
                break;
            }
            if (c == '\'') state = State::Quote;
            out += c;
            ++i;
            break;
        }
        case State::Quote: {
            size_t q = s.find('\'', i);
            size_t end = q == std::string_view::npos ? n : q + 1;
            out.append(s.substr(i, end - i));
            i = end;
            if (q != std::string_view::npos) state = State::Normal;
            break;
        }
        case State::BlockComment: {
            size_t close = s.find("*/", i);
            i = close == std::string_view::npos ? n : close + 2;
            state = State::Normal;
            break;
        }
        case State::LineComment: {
            size_t crlf = s.find("\r\n", i);
            i = crlf == std::string_view::npos ? n : crlf + 2;
            state = State::Normal;
            break;
        }
        }
    }
    return Trim(out);
}

std::string StripFinalSemicolon(std::string_view s) {
    std::string_view trimmed = s;
    while (!trimmed.empty() && IsBlank(trimmed.back())) trimmed.remove_suffix(1);
    if (!trimmed.empty() && trimmed.back() == ';')
        return std::string(trimmed.substr(0, trimmed.size() - 1));  // the common case, nothing after it
    std::string out(trimmed);
    size_t semicolon = out.rfind(';');
    if (semicolon != std::string::npos &&
        RemoveComments(std::string_view(out).substr(semicolon + 1), true).empty())
        out.erase(semicolon, 1);
    return out;
}

std::vector<std::string> SubstitutionNames(std::string_view s) {
    const std::string text = RemoveComments(s, true);
    std::vector<std::string> names;
    std::string name;
    bool inName = false;
    // Byte positions stand for character positions here: every character tested is ASCII and a
    // multi-byte character is copied into the name byte by byte.
    for (size_t i = 0; i <= text.size(); ++i) {
        const bool atEnd = i == text.size();
        const char c = atEnd ? '\0' : text[i];
        if (inName) {
            if (atEnd || c == ' ' || c == '\'' || (i > 0 && text[i - 1] == '.')) {
                names.push_back(std::move(name));
                name.clear();
                inName = false;
            } else {
                name += c;
            }
        }
        if (!atEnd && c == '&' && i > 0) inName = true;
    }
    return names;
}

// --- Numbers and types --------------------------------------------------------------------

std::string RowsText(long long n) {
    std::string out = std::to_string(n);
    unsigned long long magnitude = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    unsigned lastDigit = static_cast<unsigned>(magnitude % 10);
    if (magnitude >= 11 && magnitude <= 20)
        out += " строк";
    else if (lastDigit == 1)
        out += " строка";
    else if (lastDigit >= 2 && lastDigit <= 4)
        out += " строки";
    else
        out += " строк";
    return out;
}

std::string UpperLetters(std::string_view s) {
    std::string out(s);
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 'a' + 'A');
        } else if ((c == 0xD0 || c == 0xD1) && i + 1 < out.size()) {
            unsigned char d = static_cast<unsigned char>(out[i + 1]);
            if (c == 0xD0 && d >= 0xB0 && d <= 0xBF) {  // а-п
                out[i + 1] = static_cast<char>(d - 0x20);
            } else if (c == 0xD1 && d >= 0x80 && d <= 0x8F) {  // р-я
                out[i] = static_cast<char>(0xD0);
                out[i + 1] = static_cast<char>(d + 0x20);
            } else if (c == 0xD1 && d >= 0x90 && d <= 0x9F) {  // ѐ-џ, ё among them
                out[i] = static_cast<char>(0xD0);
                out[i + 1] = static_cast<char>(d - 0x10);
            }
            ++i;
        }
    }
    return out;
}

bool IsAbbreviation(std::string_view word, std::string_view full, size_t shortest) {
    return word.size() >= shortest && word.size() <= full.size() && full.substr(0, word.size()) == word;
}

bool SameName(std::string_view a, std::string_view b) {
    if (EqualsIgnoreCase(a, b))
        return true;
    return a.size() == b.size() && UpperLetters(a) == UpperLetters(b);
}

int TypeCode(std::string_view name) {
    const std::string upper = UpperAscii(name);
    if (upper == "NUMBER") return 2;
    if (upper == "CHAR" || upper == "NCHAR") return 97;
    if (upper == "VARCHAR") return 9;
    if (upper == "VARCHAR2") return 1;
    if (upper == "CLOB") return 112;
    return 0;
}

std::string TypeName(int code) {
    switch (code) {
    case 1: return "VARCHAR2";
    case 2: return "NUMBER";
    case 9: return "VARCHAR";
    case 97: return "CHAR";
    case 112: return "CLOB";
    default: return "?";
    }
}

int DriverTypeCode(int code) {
    switch (code) {
    case 1:
    case 9:
    case 97: return 5;
    case 2: return 4;  // a NUMBER keeps its fraction
    default: return code;  // 112 (CLOB) and anything unknown pass through
    }
}

}  // namespace tvx
