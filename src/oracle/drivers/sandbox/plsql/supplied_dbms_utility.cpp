// DBMS_UTILITY's call stack, CPU time, hash values and the name lists COMMA_TO_TABLE /
// TABLE_TO_COMMA.
#include <cstdio>
#include <ctime>

#include "oracle/drivers/sandbox/plsql/supplied_args.h"

namespace tvx::oracle::sandbox::plsql {
namespace {

std::string callStack(Engine& e)
{
    std::string out = "----- PL/SQL Call Stack -----\n  object      line  object\n  handle    number  name\n";
    const auto& frames = e.frames();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        const Frame& f = **it;
        if (!f.unit) continue;
        int line = lineAndColumn(f.unit->text, f.statementAt).first;
        std::string type = f.unit->type == "BLOCK" ? "" : f.unit->type;
        for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string name = f.label.empty() ? "anonymous block" : type + " " + f.label;
        char handle[32];
        std::snprintf(handle, sizeof handle, "0x%08zx", reinterpret_cast<size_t>(f.unit.get()) & 0xffffffffu);
        char row[64];
        std::snprintf(row, sizeof row, "%s  %8d  ", handle, line);
        out += row + name + "\n";
    }
    return out;
}

// One name of a comma-separated list: a (dotted) identifier, quoted parts allowed.
bool validName(const std::string& s)
{
    if (s.empty()) return false;
    bool start = true;
    for (size_t k = 0; k < s.size(); ++k) {
        char c = s[k];
        if (c == '"') {
            size_t close = s.find('"', k + 1);
            if (close == std::string::npos || close == k + 1) return false;
            k = close;
            start = false;
            continue;
        }
        if (c == '.' && !start) { start = true; continue; }
        bool letter = std::isalpha(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80;
        if (start && !letter) return false;
        if (!start && !letter && !std::isdigit(static_cast<unsigned char>(c)) && c != '_' && c != '$' && c != '#') return false;
        start = false;
    }
    return !start;
}

std::string trimmed(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\n\r"), e = s.find_last_not_of(" \t\n\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

void commaToTable(Engine& e, const NamePart& p)
{
    Args a(e, p, {"LIST", "TABLEN", "TAB"});
    std::string list = a.text(0);
    auto c = std::make_shared<Collection>();
    int64_t n = 0;
    size_t from = 0;
    while (true) {
        size_t comma = from;
        for (bool quoted = false; comma < list.size() && (quoted || list[comma] != ','); ++comma)
            if (list[comma] == '"') quoted = !quoted;
        std::string item = list.substr(from, comma - from);
        if (!validName(trimmed(item))) e.raise(20001, "comma-separated list invalid near " + trimmed(item));
        c->items()[++n] = PlValue::text(item);
        if (comma >= list.size()) break;
        from = comma + 1;
    }
    c->items()[n + 1] = PlValue();
    a.out(1, PlValue::integer(n));
    a.out(2, PlValue::collection(c));
}

void tableToComma(Engine& e, const NamePart& p)
{
    Args a(e, p, {"TAB", "TABLEN", "LIST"});
    PlValue tab = a.value(0);
    std::string list;
    int64_t n = 0;
    if (const Collection* c = tab.coll())
        for (int64_t k = 1;; ++k) {
            PlValue item;
            if (!c->get(CollectionKey(k), item) || item.isNull()) break;
            list += (n++ ? "," : "") + item.asText();
        }
    a.out(1, PlValue::integer(n));
    a.out(2, PlValue::text(list));
}

// GET_HASH_VALUE(name, base, hash_size): a value in base .. base + hash_size - 1 that depends on
// the name alone (FNV-1a of its bytes).
PlValue hashValue(Engine& e, const NamePart& p)
{
    Args a(e, p, {"NAME", "BASE", "HASH_SIZE"});
    int64_t base = a.integer(1, 0), size = a.integer(2, 0);
    if (size <= 0 || size > (int64_t{1} << 32)) e.raise(29261, "bad argument");
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : a.text(0)) h = (h ^ c) * 1099511628211ull;
    return PlValue::integer(base + static_cast<int64_t>(h % static_cast<uint64_t>(size)));
}

}  // namespace

bool dbmsUtility(Engine& e, const std::string& proc, const NamePart& p, PlValue& r)
{
    if (proc == "FORMAT_CALL_STACK") r = PlValue::text(callStack(e));
    else if (proc == "GET_CPU_TIME") r = PlValue::integer(static_cast<int64_t>(std::clock() / (CLOCKS_PER_SEC / 100)));
    else if (proc == "GET_HASH_VALUE") r = hashValue(e, p);
    else if (proc == "COMMA_TO_TABLE") commaToTable(e, p);
    else if (proc == "TABLE_TO_COMMA") tableToComma(e, p);
    else if (proc == "IS_CLUSTER_DATABASE") r = PlValue::boolean(false);  // one instance
    else if (proc == "DB_VERSION") {
        Args a(e, p, {"VERSION", "COMPATIBILITY"});
        a.out(0, PlValue::text("11.2.0.1.0"));
        a.out(1, PlValue::text("11.2.0.0.0"));
    } else return false;
    return true;
}

}  // namespace tvx::oracle::sandbox::plsql
