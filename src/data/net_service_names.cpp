#include "data/net_service_names.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "text/vx_str_utils.h"
#include "oracle/driver_registry.h"

namespace tvx {

std::vector<std::string> ParseTnsNames(const std::string& text)
{
    std::vector<std::string> names;
    int depth = 0;
    std::string word;
    std::vector<std::string> pending;  // names at depth 0 waiting for their "="
    auto flush = [&] {
        if (!word.empty())
            pending.push_back(UpperAscii(word));
        word.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '#') {  // a comment runs to the end of the line
            flush();
            while (i < text.size() && text[i] != '\n')
                ++i;
            continue;
        }
        if (c == '(') {
            flush();
            ++depth;
        } else if (c == ')') {
            depth = depth > 0 ? depth - 1 : 0;
        } else if (depth == 0 && c == '=') {
            flush();
            names.insert(names.end(), pending.begin(), pending.end());
            pending.clear();
        } else if (depth == 0 && (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            flush();
        } else if (depth == 0) {
            word += c;
        }
    }
    return names;
}

namespace {

std::string tnsNamesFile()
{
    if (const char* admin = std::getenv("TNS_ADMIN"); admin && *admin)
        return std::string(admin) + "/tnsnames.ora";
    if (const char* home = std::getenv("ORACLE_HOME"); home && *home)
        return std::string(home) + "/network/admin/tnsnames.ora";
    return {};
}

}  // namespace

std::vector<std::string> NetServiceNames()
{
    std::set<std::string> names;
    if (std::string file = tnsNamesFile(); !file.empty()) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        for (auto& n : ParseTnsNames(text.str()))
            names.insert(n);
    }
    for (auto& n : oracle::DriverRegistry::instance().serviceNames())
        names.insert(n);
    return {names.begin(), names.end()};
}

}  // namespace tvx
