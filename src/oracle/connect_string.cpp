#include "oracle/connect_string.h"

#include <algorithm>

namespace tvx::oracle {
namespace {

std::string trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
    return s.substr(b, e - b);
}

std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace

ConnectMode connectModeFromText(const std::string& text)
{
    std::string u = upper(trim(text));
    if (u == "SYSDBA") return ConnectMode::SysDba;
    if (u == "SYSOPER") return ConnectMode::SysOper;
    return ConnectMode::Normal;
}

std::string connectModeText(ConnectMode mode)
{
    switch (mode) {
    case ConnectMode::SysDba: return "SYSDBA";
    case ConnectMode::SysOper: return "SYSOPER";
    default: return "";
    }
}

ConnectString splitConnectString(const std::string& text)
{
    ConnectString r;
    std::string s = text;
    std::replace(s.begin(), s.end(), '\t', ' ');
    size_t base = 0;  // where s starts in the text
    size_t as = upper(s).find(" AS ");
    if (as != std::string::npos) {
        r.modeText = upper(trim(s.substr(as + 4)));
        std::string head = s.substr(0, as);
        while (base < head.size() && static_cast<unsigned char>(head[base]) <= 32) ++base;
        s = trim(head);
    }
    r.mode = connectModeFromText(r.modeText);

    enum { User, Password, Database } part = User;
    bool quoted = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == '/' && part == User) {
            part = Password;
            continue;
        } else if (!quoted && c == '@' && part != Database) {
            part = Database;
            continue;
        }
        (part == User ? r.username : part == Password ? r.password : r.database) += c;
        if (part == Password) {
            if (r.passwordBegin == std::string::npos) r.passwordBegin = base + i;
            r.passwordEnd = base + i + 1;
        }
    }
    return r;
}

}  // namespace tvx::oracle
