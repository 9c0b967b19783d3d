#include "standin_utf16.h"

namespace standin {

size_t utf8SequenceBytes(unsigned char lead)
{
    return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

uint64_t utf16Units(std::string_view text)
{
    uint64_t units = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
    return units;
}

UnitPosition unitPosition(std::string_view text, uint64_t units)
{
    UnitPosition p;
    uint64_t counted = 0;
    while (p.byte < text.size() && counted < units) {
        auto lead = static_cast<unsigned char>(text[p.byte]);
        size_t n = utf8SequenceBytes(lead);
        uint64_t width = n == 4 ? 2 : 1;
        if (counted + width > units) {
            p.midPair = true;
            return p;
        }
        counted += width;
        p.byte += n;
        ++p.points;
    }
    p.points += units - counted;  // past the end: the sandbox pads
    return p;
}

std::string surrogateHalf(std::string_view fourBytes, bool high)
{
    if (fourBytes.size() < 4) return {};
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(fourBytes[i])); };
    uint32_t cp = (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    uint32_t half = high ? 0xD800 + ((cp - 0x10000) >> 10) : 0xDC00 + ((cp - 0x10000) & 0x3FF);
    return {static_cast<char>(0xE0 | half >> 12), static_cast<char>(0x80 | (half >> 6 & 0x3F)),
            static_cast<char>(0x80 | (half & 0x3F))};
}

}  // namespace standin
