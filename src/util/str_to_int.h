// Whole-word integer conversion for console command arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tvx {

// Decimal with an optional sign, or hexadecimal after "$" or "0X"; the whole word must be the
// number and it must fit a 32-bit signed integer, else nullopt.
inline std::optional<int32_t> StrToInt32(std::string_view word)
{
    size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-'))
        negative = word[i++] == '-';
    int base = 10;
    if (i < word.size() && word[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < word.size() && word[i] == '0' && (word[i + 1] == 'X' || word[i + 1] == 'x')) {
        base = 16;
        i += 2;
    }
    if (i == word.size())
        return std::nullopt;
    const int64_t limit = negative ? int64_t{INT32_MAX} + 1 : int64_t{INT32_MAX};
    int64_t value = 0;
    for (; i < word.size(); ++i) {
        const char c = word[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else return std::nullopt;
        value = value * base + digit;
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace tvx
