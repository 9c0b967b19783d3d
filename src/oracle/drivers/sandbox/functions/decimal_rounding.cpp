#include "oracle/drivers/sandbox/functions/decimal_rounding.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace tvx::oracle::sandbox {

double roundDecimal(double v, long scale, bool truncate)
{
    if (!std::isfinite(v) || v == 0) return v;
    // d.dddddddddddddde±x: the 15 significant digits and the exponent of the first one
    char buf[40];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
    if (ec != std::errc()) return v;
    std::string digits;
    const char* p = buf;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') digits += *p;
    // to_chars does not end its text with a NUL: the exponent is read within [p, end) only
    if (p == end) return v;
    ++p;
    bool negativeExponent = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    long exponent = 0;
    if (std::from_chars(p, end, exponent).ec != std::errc()) return v;
    if (negativeExponent) exponent = -exponent;
    // digits kept: those before the point (exponent + 1) and `scale` after it
    long keep = exponent + 1 + scale;
    if (keep >= static_cast<long>(digits.size())) return v;
    std::string kept = keep > 0 ? digits.substr(0, static_cast<size_t>(keep)) : "0";
    bool up = !truncate && keep >= 0 && digits[static_cast<size_t>(keep)] >= '5';
    if (up) {
        size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
        if (i == 0) kept.insert(kept.begin(), '1');
        else ++kept[i - 1];
    }
    std::string text = kept + "e" + std::to_string(-scale);
    double r = std::strtod(text.c_str(), nullptr);
    return v < 0 ? -r : r;
}

double decimalDigits(double v)
{
    if (!std::isfinite(v) || v == 0) return v;
    char buf[40];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    if (ec != std::errc()) return v;
    double r = v;
    std::from_chars(buf, end, r, std::chars_format::scientific);
    return r;
}

std::string decimalFormSql(const std::string& expr) { return "CAST(printf('%.15g', " + expr + ") AS REAL)"; }

std::string roundedDecimalSql(const std::string& expr, long scale)
{
    // The 15-digit form is the nearest double to the decimal, up to half a unit in its last
    // place below it: 4.4e-16 more lifts a decimal that ends in 5 to its side of the half
    // without reaching the next 15-digit decimal, so SQLite's round() sees the decimal's half.
    return "round(" + decimalFormSql(expr) + " * 1.0000000000000004, " + std::to_string(scale) + ")";
}

}  // namespace tvx::oracle::sandbox
