#include "oracle/drivers/sandbox/functions/number_format_elements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "oracle/drivers/sandbox/functions/oracle_format.h"

namespace tvx::oracle::sandbox {
namespace {

std::string upper(std::string_view s)
{
    std::string u(s);
    for (char& c : u) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return u;
}

std::string trimmed(const std::string& s)
{
    size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::string justified(const std::string& s, size_t width, bool fm)
{
    if (fm) return s;
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string roman(double value, bool lower, bool fm)
{
    long long n = std::llround(value);
    if (n < 1 || n > 3999) return std::string(15, '#');
    static const struct { int v; const char* s; } parts[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"},
                                                            {50, "L"},    {40, "XL"},  {10, "X"},  {9, "IX"},   {5, "V"},   {4, "IV"}, {1, "I"}};
    std::string out;
    for (const auto& p : parts)
        for (; n >= p.v; n -= p.v) out += p.s;
    if (lower)
        for (char& c : out) c = static_cast<char>(c + 32);
    return justified(out, 15, fm);
}

std::string hex(double value, const std::string& fmt, bool fm)
{
    if (value < 0) throw FormatError{1481, "invalid number format model"};
    char buf[32];
    std::snprintf(buf, sizeof buf, fmt.find('x') != std::string::npos ? "%llx" : "%llX", static_cast<unsigned long long>(std::llround(value)));
    std::string digits = buf;
    size_t width = fmt.size();
    if (digits.size() > width) return std::string(width + 1, '#');
    bool zeros = !fmt.empty() && fmt[0] == '0';
    if (fm) return digits;
    return std::string(width - digits.size(), zeros ? '0' : ' ') + digits;
}

// 9.99EEEE: one digit before the point, the format's decimals, the exponent.
std::string scientific(double value, const std::string& body, bool fm)
{
    size_t point = body.find_first_of(".D");
    int decimals = point == std::string::npos ? 0 : static_cast<int>(body.size() - point - 1);
    int positions = static_cast<int>(point == std::string::npos ? body.size() : point);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*E", decimals, std::fabs(value));
    std::string m = buf;
    size_t e = m.find('E');
    int exponent = std::atoi(m.c_str() + e + 1);
    char ex[16];
    std::snprintf(ex, sizeof ex, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    std::string out = std::string(static_cast<size_t>(std::max(positions - 1, 0)), ' ') + (value < 0 ? "-" : " ") + m.substr(0, e) + ex;
    return fm ? trimmed(out) : out;
}

// L and U (the local and the dual currency symbol) and C (the ISO currency), leading or trailing:
// the symbol takes a field of ten characters, blank-padded on the left unless FM. The session's
// territory is AMERICA for numbers: "$" and "USD".
std::string currency(double value, std::string body, size_t at, bool fm)
{
    const std::string symbol = body[at] == 'C' ? "USD" : "$";
    const std::string prefix = fm ? "FM" : "";
    body.erase(at, 1);
    bool leading = at == 0 || (at == 1 && body[0] == 'S');
    bool trailing = at == body.size();
    if (body.find_first_of("LCU") != std::string::npos || (!leading && !trailing)) throw FormatError{1481, "invalid number format model"};
    std::string s;
    if (leading) {
        s = formatNumberModel(value, prefix + body.substr(0, at) + "$" + body.substr(at));
        size_t dollar = s.find('$');
        if (dollar != std::string::npos) s.replace(dollar, 1, symbol);
    } else {
        s = formatNumberModel(value, prefix + body) + symbol;
    }
    if (s.find('#') != std::string::npos) return std::string(s.size() + (fm ? 0 : 10 - symbol.size()), '#');
    return fm ? s : std::string(10 - symbol.size(), ' ') + s;
}

}  // namespace

std::optional<std::string> formatNumberElements(double value, std::string_view fmtIn)
{
    std::string fmt = upper(fmtIn);
    bool fm = fmt.compare(0, 2, "FM") == 0;
    std::string body = fm ? fmt.substr(2) : fmt;
    std::string raw(fm ? fmtIn.substr(2) : fmtIn);
    if (body == "TM" || body == "TM9") return formatNumber(value);
    if (body == "TME") return trimmed(scientific(value, "9.99999999999999", true));
    if (body == "RN") return roman(value, raw == "rn", fm);
    if (!body.empty() && body.find_first_not_of("0X") == std::string::npos && body.find('X') != std::string::npos) return hex(value, raw, fm);
    if (body.size() > 4 && body.compare(body.size() - 4, 4, "EEEE") == 0) return scientific(value, body.substr(0, body.size() - 4), fm);
    std::string prefix = fm ? "FM" : "";
    if (size_t at = body.find_first_of("LCU"); at != std::string::npos) return currency(value, body, at, fm);
    if (body.size() > 2 && body.compare(body.size() - 2, 2, "PR") == 0) {
        std::string s = formatNumberModel(std::fabs(value), body.substr(0, body.size() - 2));
        size_t first = s.find_first_not_of(' ');
        if (value < 0 && first != std::string::npos && first > 0) s = s.substr(0, first - 1) + "<" + s.substr(first) + ">";
        else s += ' ';
        return fm ? trimmed(s) : s;
    }
    if (size_t v = body.find('V'); v != std::string::npos) {
        std::string after = body.substr(v + 1);
        if (after.find_first_not_of("09") != std::string::npos) throw FormatError{1481, "invalid number format model"};
        return formatNumberModel(std::round(value * std::pow(10.0, static_cast<double>(after.size()))), prefix + body.substr(0, v) + after);
    }
    if (size_t b = body.find('B'); b != std::string::npos) {
        body.erase(b, 1);
        std::string s = formatNumberModel(value, prefix + body);
        if (value == 0) return fm ? std::string() : std::string(s.size(), ' ');
        return s;
    }
    return std::nullopt;
}

}  // namespace tvx::oracle::sandbox
