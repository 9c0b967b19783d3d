#include "oracle/drivers/oci/tnsnames.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace tvx::oracle::oci {
namespace {

constexpr int kMaxIncludeDepth = 8;

std::string envValue(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string trimmed(std::string_view s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    size_t e = s.find_last_not_of(" \t\r\n");
    return b == std::string_view::npos ? std::string() : std::string(s.substr(b, e - b + 1));
}

std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string unquotedPath(std::string s)
{
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        s = s.substr(1, s.size() - 2);
    return s;
}

void collect(const std::string& file, std::set<std::string>& names, int depth)
{
    std::ifstream in(file);
    if (!in || depth > kMaxIncludeDepth)
        return;
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> includes;
    for (auto& n : parseNetServiceNames(text.str(), includes))
        names.insert(upper(n));
    for (auto& inc : includes)
        collect(inc, names, depth + 1);
}

}  // namespace

std::string configFolder(const std::string& libraryFolder)
{
    if (auto tns = envValue("TNS_ADMIN"); !tns.empty())
        return tns;
    if (auto home = envValue("ORACLE_HOME"); !home.empty())
        return home + "/network/admin";
    return libraryFolder.empty() ? std::string() : libraryFolder + "/network/admin";
}

std::vector<std::string> netServiceNames(const std::string& folder)
{
    std::set<std::string> names;
    if (!folder.empty())
        collect(folder + "/tnsnames.ora", names, 0);
    return {names.begin(), names.end()};
}

// An entry is "name[, name...] = (DESCRIPTION ...)" at parenthesis depth 0; "#" starts a comment.
std::vector<std::string> parseNetServiceNames(std::string_view text, std::vector<std::string>& includes)
{
    std::vector<std::string> names;
    std::string head;  // text at depth 0 since the last entry
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        if (c == '(') { ++depth; continue; }
        if (c == ')') { depth = std::max(0, depth - 1); continue; }
        if (depth > 0) continue;
        if (c != '=') { head += c; continue; }
        std::string key = trimmed(head);
        head.clear();
        if (upper(key) == "IFILE") {
            size_t end = text.find('\n', i);
            includes.push_back(unquotedPath(trimmed(text.substr(i + 1, end == std::string_view::npos ? end : end - i - 1))));
            i = end == std::string_view::npos ? text.size() : end;
            continue;
        }
        std::stringstream list(key);
        for (std::string name; std::getline(list, name, ',');)
            if (auto n = trimmed(name); !n.empty())
                names.push_back(n);
    }
    return names;
}

}  // namespace tvx::oracle::oci
