#include "engine/number_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tvx {

bool IsNumberModel(std::string_view m)
{
    if (m.empty()) return false;
    for (char c : m)
        if (c != '9' && c != '0' && c != ',' && c != '.' && c != '$') return false;
    return m.find_first_of("90") != std::string_view::npos;
}

int NumberModelWidth(std::string_view m) { return static_cast<int>(m.size()) + 1; }

int CharModelWidth(std::string_view m)
{
    if (m.size() < 2 || (m[0] != 'A' && m[0] != 'a')) return 0;
    int n = 0;
    for (char c : m.substr(1)) {
        if (c < '0' || c > '9' || n > 100000) return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::string FormatNumber(std::string_view number, std::string_view m)
{
    const int width = NumberModelWidth(m);
    const std::string text(number);
    char* end = nullptr;
    const long double value = std::strtold(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0')
        return std::string(static_cast<size_t>(std::max(width - static_cast<int>(text.size()), 0)), ' ') + text;
    const size_t point = m.find('.');
    const std::string_view intModel = m.substr(0, point);
    const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(m.size() - point - 1);
    // Halves round away from zero, as Oracle rounds.
    const long double scale = std::pow(10.0L, decimals);
    const long double rounded = std::round((value < 0 ? -value : value) * scale) / scale;
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.*Lf", decimals, rounded);
    std::string digits(buf);
    const size_t dot = digits.find('.');
    std::string intDigits = digits.substr(0, dot);
    const std::string frac = dot == std::string::npos ? std::string() : digits.substr(dot);
    if (intDigits == "0" && intModel.find('0') == std::string_view::npos && decimals > 0) intDigits.clear();
    // Fill the integer part of the model from the right.
    std::string out;
    int k = static_cast<int>(intDigits.size()) - 1;
    const size_t firstZero = intModel.find('0');
    for (int i = static_cast<int>(intModel.size()) - 1; i >= 0; --i) {
        const char c = intModel[static_cast<size_t>(i)];
        const bool forced = firstZero != std::string_view::npos && static_cast<size_t>(i) >= firstZero;
        if (c == '9' || c == '0') {
            if (k >= 0) out.insert(out.begin(), intDigits[static_cast<size_t>(k--)]);
            else if (forced) out.insert(out.begin(), '0');
            else break;
        } else if (c == ',') {
            if (k >= 0 || (forced && i > 0)) out.insert(out.begin(), ',');
        }
    }
    if (k >= 0)
        return std::string(static_cast<size_t>(width), '#');
    if (m.find('$') != std::string_view::npos) out.insert(out.begin(), '$');
    if (value < 0 && (out + frac).find_first_not_of("0.,$") != std::string::npos) out.insert(out.begin(), '-');
    out += frac;
    return std::string(static_cast<size_t>(std::max(width - static_cast<int>(out.size()), 0)), ' ') + out;
}

}  // namespace tvx
