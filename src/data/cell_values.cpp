#include "data/cell_values.h"

#include <array>
#include <cctype>
#include <charconv>
#include <string>

namespace tvx {

std::optional<double> NumberValue(std::string_view text)
{
    // The sign apart, so that the common case is read in place without a copy.
    const bool minus = !text.empty() && text[0] == '-';
    const std::string_view unsigned_ = text.substr(minus ? 1 : 0);
    if (unsigned_.empty() || unsigned_[0] == '+' || unsigned_[0] == '-')
        return std::nullopt;
    std::string withZero;
    std::string_view digits = unsigned_;
    if (digits[0] == '.') {
        if (digits.size() < 2 || !std::isdigit(static_cast<unsigned char>(digits[1])))
            return std::nullopt;
        withZero.assign(1, '0').append(digits);  // from_chars wants a digit before the point
        digits = withZero;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return minus ? -value : value;
}

namespace {

// Reads `count` digits (count 0: one or more) at `pos`.
bool digits(std::string_view s, size_t& pos, size_t count, int& value)
{
    const size_t start = pos;
    value = 0;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])) && (count == 0 || pos - start < count))
        value = value * 10 + (s[pos++] - '0');
    return pos > start && (count == 0 || pos - start == count);
}

int monthOfName(std::string_view name)
{
    static const std::array<const char*, 12> names = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    std::string upper;
    for (char c : name)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (size_t i = 0; i < names.size(); ++i)
        if (upper == names[i])
            return static_cast<int>(i) + 1;
    return 0;
}

int fullYear(int year, size_t width)
{
    if (width > 2)
        return year;
    return year < 50 ? 2000 + year : 1900 + year;
}

bool readDay(std::string_view s, size_t& pos, DateValue& d)
{
    size_t start = pos;
    int first = 0;
    if (!digits(s, pos, 0, first) || pos >= s.size())
        return false;
    if (pos - start == 4 && s[pos] == '-') {  // YYYY-MM-DD
        d.year = first;
        ++pos;
        if (!digits(s, pos, 2, d.month) || pos >= s.size() || s[pos++] != '-')
            return false;
        return digits(s, pos, 2, d.day);
    }
    d.day = first;
    const char sep = s[pos++];
    if (sep == '.' || sep == '/') {
        if (!digits(s, pos, 0, d.month) || pos >= s.size() || s[pos++] != sep)
            return false;
    } else if (sep == '-') {
        const size_t name = pos;
        while (pos < s.size() && std::isalpha(static_cast<unsigned char>(s[pos])))
            ++pos;
        d.month = monthOfName(s.substr(name, pos - name));
        if (pos >= s.size() || s[pos++] != '-')
            return false;
    } else {
        return false;
    }
    start = pos;
    if (!digits(s, pos, 0, d.year))
        return false;
    d.year = fullYear(d.year, pos - start);
    return true;
}

bool readTime(std::string_view s, size_t& pos, DateValue& d)
{
    if (pos == s.size())
        return true;
    if (s[pos++] != ' ' || !digits(s, pos, 0, d.hour) || pos >= s.size() || s[pos++] != ':' ||
        !digits(s, pos, 2, d.minute))
        return false;
    if (pos < s.size() && s[pos] == ':') {
        ++pos;
        if (!digits(s, pos, 2, d.second))
            return false;
    }
    d.hasTime = true;
    return pos == s.size();
}

}  // namespace

std::optional<DateValue> DateValueOf(std::string_view text)
{
    DateValue d;
    size_t pos = 0;
    if (!readDay(text, pos, d) || !readTime(text, pos, d))
        return std::nullopt;
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour > 23 || d.minute > 59 || d.second > 59)
        return std::nullopt;
    return d;
}

}  // namespace tvx
