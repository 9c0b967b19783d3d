#include "oracle/drivers/sandbox/functions/linguistic_case.h"

#include <locale>

#include "oracle/drivers/sandbox/functions/unicode_text.h"
#include "oracle/drivers/sandbox/sql/sql_lexer.h"

namespace tvx::oracle::sandbox {
namespace {

// The sort's base name: XGERMAN_CI and XGERMAN_AI case as XGERMAN.
std::string baseSort(std::string_view sort)
{
    std::string s = upperAscii(std::string(sort));
    for (const char* suffix : {"_CI", "_AI"})
        if (s.size() > 3 && s.compare(s.size() - 3, 3, suffix) == 0) s.resize(s.size() - 3);
    return s;
}

struct Rules {
    bool dutch = false, german = false, turkish = false;
};

wchar_t upperOf(wchar_t ch, const Rules& rules, const std::ctype<wchar_t>& ct)
{
    if (rules.turkish && ch == L'i') return L'\u0130';
    return ct.toupper(ch);
}

wchar_t lowerOf(wchar_t ch, const Rules& rules, const std::ctype<wchar_t>& ct)
{
    if (rules.turkish && ch == L'I') return L'\u0131';
    if (rules.turkish && ch == L'\u0130') return L'i';
    return ct.tolower(ch);
}

}  // namespace

std::string linguisticCase(std::string_view text, LetterCase how, std::string_view sort)
{
    const auto& ct = std::use_facet<std::ctype<wchar_t>>(characterLocale());
    std::string base = baseSort(sort);
    Rules rules{base == "XDUTCH", base == "XGERMAN" || base == "XGERMAN_DIN", base == "XTURKISH" || base == "XAZERBAIJANI"};
    std::wstring in = decodeUtf8(text), out;
    out.reserve(in.size() + 4);
    bool wordStart = true;
    for (size_t i = 0; i < in.size(); ++i) {
        wchar_t ch = in[i];
        bool letter = ct.is(std::ctype_base::alnum, ch);
        bool upper = how == LetterCase::Upper || (how == LetterCase::Initial && wordStart);
        if (upper && rules.german && ch == L'\u00DF') {
            out += L"SS";
        } else if (how == LetterCase::Initial && wordStart && rules.dutch && (ch == L'i' || ch == L'I') && i + 1 < in.size() &&
                   (in[i + 1] == L'j' || in[i + 1] == L'J')) {
            out += L"IJ";  // the Dutch digraph is one letter
            ++i;
        } else {
            out += upper ? upperOf(ch, rules, ct) : lowerOf(ch, rules, ct);
        }
        wordStart = !letter;
    }
    return encodeUtf8(out);
}

std::optional<std::string> nlsSortParameter(std::string_view param)
{
    std::string p = upperAscii(std::string(param));
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    size_t i = 0;
    while (i < p.size() && blank(p[i])) ++i;
    if (p.compare(i, 8, "NLS_SORT") != 0) return std::nullopt;
    i += 8;
    while (i < p.size() && blank(p[i])) ++i;
    if (i >= p.size() || p[i] != '=') return std::nullopt;
    ++i;
    while (i < p.size() && blank(p[i])) ++i;
    size_t e = p.size();
    while (e > i && blank(p[e - 1])) --e;
    if (e == i) return std::nullopt;
    return p.substr(i, e - i);
}

}  // namespace tvx::oracle::sandbox
