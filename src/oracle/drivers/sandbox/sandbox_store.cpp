#include "oracle/drivers/sandbox/sandbox_store.h"

#include <sqlite3.h>

#include <cstdlib>
#include <ctime>

namespace tvx::oracle::sandbox {
namespace {

std::string uriEscape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '#' || c == '?' || c == '%') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

const StatisticName* statisticNames()
{
    static const StatisticName names[kStatisticCount] = {
        {9, "recursive calls"},
        {47, "db block gets"},
        {50, "consistent gets"},
        {54, "physical reads"},
        {134, "redo size"},
        {340, "bytes sent via SQL*Net to client"},
        {341, "bytes received via SQL*Net from client"},
        {342, "SQL*Net roundtrips to/from client"},
        {345, "sorts (memory)"},
        {346, "sorts (disk)"},
        {6, "user commits"},
        {7, "user rollbacks"},
        {334, "execute count"},
        {330, "parse count (total)"},
    };
    return names;
}

std::string sandboxDirectory()
{
    if (const char* d = std::getenv("TARVEX_SANDBOX_DIR"); d && *d) return d;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/tarvex/sandbox";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/tarvex/sandbox";
}

SandboxStore::SandboxStore(std::string name, std::string directory, std::string memoryTag)
    : name_(std::move(name)), directory_(std::move(directory)), memoryTag_(std::move(memoryTag))
{
    nextSid_ = 10 + static_cast<int>(std::time(nullptr) % 50);
}

SandboxStore::~SandboxStore()
{
    for (sqlite3* db : keepers_) sqlite3_close_v2(db);
}

std::string SandboxStore::catalogLocation() const
{
    if (inMemory()) return "file:/tarvex-" + memoryTag_ + "-" + uriEscape(name_) + "?vfs=memdb";
    return directory_ + "/" + name_ + ".db";
}

std::string SandboxStore::schemaLocation(const std::string& user) const
{
    if (inMemory()) return "file:/tarvex-" + memoryTag_ + "-" + uriEscape(name_) + "." + uriEscape(user) + "?vfs=memdb";
    return directory_ + "/" + name_ + "." + user + ".db";
}

void SandboxStore::keepAlive(const std::string& location)
{
    if (!inMemory()) return;
    std::lock_guard lock(mutex_);
    if (!kept_.insert(location).second) return;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(location.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr) ==
        SQLITE_OK)
        keepers_.push_back(db);
    else
        sqlite3_close_v2(db);
}

std::shared_ptr<SessionStats> SandboxStore::registerSession(const std::string& user)
{
    std::lock_guard lock(mutex_);
    auto s = std::make_shared<SessionStats>();
    s->sid = nextSid_++;
    s->auditSid = 100000 + static_cast<long long>(std::time(nullptr) % 100000) * 10 + s->sid;
    s->username = user;
    sessions_[s->sid] = s;
    return s;
}

void SandboxStore::unregisterSession(int sid)
{
    std::lock_guard lock(mutex_);
    sessions_.erase(sid);
}

std::vector<std::shared_ptr<SessionStats>> SandboxStore::sessions()
{
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<SessionStats>> out;
    for (auto& [sid, s] : sessions_) out.push_back(s);
    return out;
}

std::shared_ptr<SandboxStore> SandboxStore::forFile(const std::string& name)
{
    static std::mutex m;
    static std::map<std::string, std::weak_ptr<SandboxStore>> stores;
    std::string dir = sandboxDirectory();
    std::string key = dir + "\n" + name;
    std::lock_guard lock(m);
    if (auto s = stores[key].lock()) return s;
    auto s = std::make_shared<SandboxStore>(name, dir, "");
    stores[key] = s;
    return s;
}

}  // namespace tvx::oracle::sandbox
