#include "engine/line_wrapping.h"

#include "text/vx_str_utils.h"

namespace tvx {
namespace {

std::vector<std::string> wordWrap(std::string_view text, size_t width)
{
    std::vector<std::string> out;
    std::string line;
    size_t lineLength = 0;
    for (size_t i = 0; i < text.size();) {
        // The next run of blanks and the word after it.
        size_t start = i;
        while (i < text.size() && text[i] == ' ') ++i;
        const std::string_view blanks = text.substr(start, i - start);
        start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        std::string_view word = text.substr(start, i - start);
        size_t wordLength = Utf8Length(word);
        if (lineLength + blanks.size() + wordLength <= width) {
            line.append(blanks).append(word);
            lineLength += blanks.size() + wordLength;
            continue;
        }
        if (!TrimRight(line).empty()) out.push_back(TrimRight(line));
        for (; wordLength > width; wordLength -= width) {
            const size_t cut = Utf8ByteOffset(word, width);
            out.emplace_back(word.substr(0, cut));
            word.remove_prefix(cut);
        }
        line.assign(word);
        lineLength = wordLength;
    }
    if (!line.empty() || out.empty()) out.push_back(TrimRight(line));
    return out;
}

}  // namespace

std::vector<std::string> WrapText(std::string_view text, int width, WrapMode mode)
{
    const size_t length = Utf8Length(text);
    if (width <= 0 || length <= static_cast<size_t>(width))
        return {std::string(text)};
    const size_t w = static_cast<size_t>(width);
    if (mode == WrapMode::Truncated)
        return {Utf8Left(text, w)};
    if (mode == WrapMode::WordWrapped)
        return wordWrap(text, w);
    std::vector<std::string> out;
    for (size_t from = 0; from < length; from += w)
        out.push_back(Utf8Mid(text, from, w));
    return out;
}

}  // namespace tvx
