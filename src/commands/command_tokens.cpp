#include "commands/command_tokens.h"

#include <algorithm>

#include "text/vx_str_utils.h"

namespace tvx {

std::vector<Token> Tokens(std::string_view text)
{
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        Token t;
        const char quote = text[i] == '\'' || text[i] == '"' ? text[i] : '\0';
        if (quote) {
            t.quoted = true;
            for (++i; i < text.size(); ++i) {
                if (text[i] != quote) {
                    t.text += text[i];
                } else if (i + 1 < text.size() && text[i + 1] == quote) {
                    t.text += quote;
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        } else {
            const size_t end = std::min(text.find(' ', i), text.size());
            t.text = std::string(text.substr(i, end - i));
            i = end;
        }
        tokens.push_back(std::move(t));
    }
    return tokens;
}

bool Is(const Token& t, std::initializer_list<const char*> words)
{
    if (t.quoted)
        return false;
    for (const char* w : words)
        if (EqualsIgnoreCase(t.text, w))
            return true;
    return false;
}

bool Abbreviates(const Token& t, std::string_view full, size_t shortest)
{
    if (t.quoted || t.text.size() < shortest || t.text.size() > full.size())
        return false;
    return EqualsIgnoreCase(t.text, full.substr(0, t.text.size()));
}

}  // namespace tvx
