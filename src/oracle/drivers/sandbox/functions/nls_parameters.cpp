#include "oracle/drivers/sandbox/functions/nls_parameters.h"

#include <algorithm>
#include <cctype>

#include "oracle/drivers/sandbox/functions/oracle_format.h"
#include "oracle/drivers/sandbox/sql/sql_lexer.h"

namespace tvx::oracle::sandbox {
namespace {

[[noreturn]] void invalid() { throw FormatError{12702, "invalid NLS parameter string used in SQL function"}; }

}  // namespace

NlsParameters parseNlsParameters(std::string_view text)
{
    NlsParameters out;
    size_t i = 0;
    auto blanks = [&] { while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i; };
    for (blanks(); i < text.size(); blanks()) {
        size_t start = i;
        while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
        std::string name = upperAscii(std::string(text.substr(start, i - start)));
        blanks();
        if (name.empty() || i >= text.size() || text[i] != '=') invalid();
        ++i;
        blanks();
        std::string value;
        if (i < text.size() && text[i] == '\'') {
            size_t close = text.find('\'', i + 1);
            if (close == std::string_view::npos) invalid();
            value = std::string(text.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            start = i;
            while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
            value = std::string(text.substr(start, i - start));
        }
        if (name == "NLS_DATE_LANGUAGE") {
            std::string language = upperAscii(value);
            if (language != "AMERICAN" && language != "ENGLISH")
                throw FormatError{3001, "unimplemented feature: NLS_DATE_LANGUAGE " + language + " is not supported by the sandbox database"};
        } else if (name == "NLS_NUMERIC_CHARACTERS") {
            if (value.size() != 2 || value[0] == value[1]) invalid();
            out.numericCharacters = value;
        } else if (name == "NLS_CURRENCY") {
            out.currency = value;
        } else if (name != "NLS_ISO_CURRENCY") {
            invalid();
        }
    }
    return out;
}

std::string withNlsCharacters(std::string formatted, std::string_view fmt, const NlsParameters& nls)
{
    std::string f = upperAscii(std::string(fmt));
    if (nls.numericCharacters && f.find_first_of(".,") == std::string::npos)
        for (char& c : formatted) c = c == '.' ? (*nls.numericCharacters)[0] : c == ',' ? (*nls.numericCharacters)[1] : c;
    size_t dollar = formatted.find('$');
    if (nls.currency && f.find_first_of("LU") != std::string::npos && dollar != std::string::npos) {
        formatted.replace(dollar, 1, *nls.currency);
        // the symbol's field is ten characters wide: a longer symbol takes the blanks before it
        size_t extra = nls.currency->size() > 1 ? nls.currency->size() - 1 : 0;
        size_t blanks = formatted.find_first_not_of(' ');
        formatted.erase(0, std::min(extra, blanks == std::string::npos ? 0 : blanks));
    }
    return formatted;
}

}  // namespace tvx::oracle::sandbox
