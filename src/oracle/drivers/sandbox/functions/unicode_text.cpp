#include "oracle/drivers/sandbox/functions/unicode_text.h"

#include <stdexcept>

#include "text/text_encoding.h"

namespace tvx::oracle::sandbox {

std::wstring decodeUtf8(std::string_view s)
{
    std::wstring out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) out += static_cast<wchar_t>(NextCodePoint(s, i));
    return out;
}

std::string encodeUtf8(std::wstring_view s)
{
    std::string out;
    out.reserve(s.size());
    for (wchar_t w : s) AppendUtf8(out, static_cast<char32_t>(w));
    return out;
}

const std::locale& characterLocale()
{
    static const std::locale chosen = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            try {
                return std::locale(name);
            } catch (const std::runtime_error&) {
            }
        }
        return std::locale::classic();
    }();
    return chosen;
}

}  // namespace tvx::oracle::sandbox
