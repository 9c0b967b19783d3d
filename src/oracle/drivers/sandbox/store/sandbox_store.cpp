#include "oracle/drivers/sandbox/store/sandbox_store.h"

#include "oracle/drivers/sandbox/access/identifiers.h"
#include "oracle/drivers/sandbox/store/commit_intent.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <ctime>

namespace tvx::oracle::sandbox {
namespace {

// Folders of in-memory sandboxes whose process died without removing them.
void removeStaleMemorySandboxes(const std::filesystem::path& base)
{
    std::error_code ec;
    const std::string prefix = "tarvex-sandbox-";
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) std::filesystem::remove_all(entry.path(), ec);
    }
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
    if (inMemory()) {
        // Files in shared memory behave like real files (WAL: readers do not wait for writers)
        // and vanish with the store.
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                                  : std::filesystem::temp_directory_path(ec);
        removeStaleMemorySandboxes(base);
        directory_ = (base / ("tarvex-sandbox-" + std::to_string(::getpid()) + "-" + memoryTag_)).string();
        createOwnerOnlyFolder(directory_, ec);
    }
}

SandboxStore::~SandboxStore()
{
    sqlite3_close_v2(sequenceDb_);
    if (inMemory()) {
        std::error_code ec;
        std::filesystem::remove_all(directory_, ec);
    }
}

bool SandboxStore::saveSequenceValue(const std::string& owner, const std::string& name, long long value)
{
    if (readOnly) return false;
    if (!sequenceDb_) {
        if (sqlite3_open_v2(catalogLocation().c_str(), &sequenceDb_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            sqlite3_close_v2(sequenceDb_);
            sequenceDb_ = nullptr;
            return false;
        }
        // short: when another session holds the catalog, the caller writes through its own connection
        sqlite3_busy_timeout(sequenceDb_, 200);
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(sequenceDb_, "UPDATE sbx_sequences SET last_number = ?3 WHERE owner = ?1 AND name = ?2", -1, &st,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    sqlite3_bind_text(st, 1, owner.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 3, value);
    bool done = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    return done;
}

bool (*SandboxStore::writable)(const std::string& path) = [](const std::string& path) {
    return ::access(path.c_str(), W_OK) == 0 || errno == ENOENT;
};

std::string SandboxStore::readOnlyUri(const std::string& path)
{
    std::string uri = "file:";
    static const char* const hex = "0123456789ABCDEF";
    for (char ch : path) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '%' || c == '?' || c == '#' || c < 0x20) {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        } else {
            uri += ch;
        }
    }
    std::error_code ec;
    bool wal = std::filesystem::file_size(path + "-wal", ec) > 0 && !ec;
    return uri + (wal ? "?mode=ro" : "?immutable=1");
}

std::string SandboxStore::catalogLocation() const
{
    return directory_ + "/" + name_ + ".db";
}

std::string SandboxStore::schemaLocation(const std::string& user) const
{
    return directory_ + "/" + name_ + "." + schemaFileToken(user) + ".db";
}

std::string SandboxStore::formerSchemaLocation(const std::string& user) const
{
    for (char c : user)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$' && c != '#') return {};
    return directory_ + "/" + name_ + "." + user + ".db";
}

void prepareOwnerOnlyFile(const std::string& path)
{
    // SQLite gives a database's journal files the database file's permissions
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    for (const char* suffix : {"", "-wal", "-shm"}) ::chmod((path + suffix).c_str(), 0600);
}

void createOwnerOnlyFolder(const std::string& path, std::error_code& ec)
{
    namespace fs = std::filesystem;
    // the folders this call creates are the owner's alone; existing ones are left as they are
    std::vector<fs::path> created;
    for (fs::path p = fs::path(path); !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        created.push_back(p);
        if (p == p.parent_path()) break;
    }
    fs::create_directories(path, ec);
    if (ec) return;
    for (const fs::path& p : created) fs::permissions(p, fs::perms::owner_all, fs::perm_options::replace, ec);
}

void SandboxStore::settleDeadCommits()
{
    struct stat folder {};
    if (inMemory() || readOnly || ::stat(directory_.c_str(), &folder) != 0) return;
    const long long changed = folder.st_mtim.tv_sec * 1000000000LL + folder.st_mtim.tv_nsec;
    std::lock_guard lock(settleMutex_);
    if (changed == folderSettled_) return;
    // a change time within the clock's last tick may yet be shared by a later intent
    const bool recent = std::time(nullptr) - folder.st_mtim.tv_sec < 2;
    if (recoverCommitIntents(directory_, name_) && !recent) folderSettled_ = changed;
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
