#include "oracle/drivers/sandbox/sandbox_driver.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>

#include "oracle/drivers/sandbox/sandbox_connection.h"
#include "oracle/drivers/sandbox/store/sandbox_store.h"
#include "oracle/drivers/sandbox/sql/sql_lexer.h"

namespace tvx::oracle::sandbox {
namespace {

bool validSandboxName(const std::string& n);

class SandboxStatement : public DriverStatement {
public:
    explicit SandboxStatement(SandboxConnection& c) : connection_(c), alive_(c.aliveToken()) {}
    ~SandboxStatement() override { close(); }

    StatementResult execute(const std::string& sql, std::vector<BindVariable>& binds) override
    {
        return connection().execute(sql, binds, cursor_);
    }
    size_t fetch(RowStore& rows, size_t maxRows) override { return connection().fetch(cursor_, rows, maxRows); }
    void close() override
    {
        if (!alive_.expired() && connection_.db()) connection_.closeCursor(cursor_);
        else drop();
    }

private:
    SandboxConnection& connection()
    {
        if (alive_.expired() || !connection_.db()) {
            drop();
            throw OracleError::ora(kOraNotConnected, "ORACLE not available");
        }
        return connection_;
    }

    // The connection is gone: its statements are finalised here (SQLite closes the handle then).
    void drop()
    {
        if (cursor_.stmt && cursor_.owner && cursor_.stmt != cursor_.owner->stmt) sqlite3_finalize(cursor_.stmt);
        cursor_ = Cursor{};
    }

    SandboxConnection& connection_;
    std::weak_ptr<bool> alive_;
    Cursor cursor_;
};

class SandboxDriver : public Driver {
public:
    SandboxDriver()
    {
        static std::atomic<int> counter{0};
        tag_ = std::to_string(reinterpret_cast<uintptr_t>(this)) + "-" + std::to_string(counter++);
    }

    std::string name() const override { return "sandbox"; }
    bool serves(const std::string& database) const override { return !sandboxName(database).empty(); }

    LogonResult logOn(const LogonRequest& request) override { return open(request, nullptr); }
    LogonResult logOnChangingPassword(const LogonRequest& request, const std::string& newPassword) override
    {
        return open(request, &newPassword);
    }
    // The two that can always be opened, and every sandbox whose catalogue file exists.
    std::vector<std::string> serviceNames() const override
    {
        std::vector<std::string> names{"SANDBOX", "SANDBOX:MEMORY"};
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(sandboxDirectory(), ec)) {
            const std::string file = entry.path().filename().string();
            if (entry.path().extension() != ".db" || file.find('.') != file.size() - 3)
                continue;  // schema files are NAME.USER.db
            std::string name = file.substr(0, file.size() - 3);
            if (name != "DEFAULT" && validSandboxName(name))
                names.push_back("SANDBOX:" + name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    LogonResult open(const LogonRequest& request, const std::string* newPassword)
    {
        std::string name = sandboxName(request.database);
        if (name.empty())
            throw OracleError::ora(12154, "TNS:could not resolve the connect identifier specified");
        std::shared_ptr<SandboxStore> store;
        bool fresh = false;
        if (name == "MEMORY") {
            std::lock_guard lock(mutex_);
            auto& s = memory_[name];
            fresh = !s;
            if (!s) s = std::make_shared<SandboxStore>(name, "", tag_);
            store = s;
        } else {
            store = SandboxStore::forFile(name);
            std::error_code ec;
            fresh = !std::filesystem::exists(store->catalogLocation(), ec);
        }
        LogonResult r;
        r.connection = SandboxConnection::logOn(store, request, newPassword);
        // A logon that makes a new database says so: a mistyped name must not pass unnoticed.
        if (fresh)
            r.notice = "Создана новая база данных песочницы " + name +
                       (store->inMemory() ? std::string(" (в памяти)") : " (" + store->directory() + ")");
        else if (store->readOnly)
            r.notice = "База данных песочницы " + name + " открыта только для чтения: папка " + store->directory() +
                       " недоступна для записи";
        return r;
    }

    std::string tag_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<SandboxStore>> memory_;
};

bool validSandboxName(const std::string& n)
{
    if (n.empty() || n.size() > 64) return false;
    for (char c : n)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '$')) return false;
    return true;
}

}  // namespace

std::unique_ptr<DriverStatement> SandboxConnection::newStatement()
{
    if (!db_) throw OracleError::ora(kOraNotConnected, "ORACLE not available");
    return std::make_unique<SandboxStatement>(*this);
}

std::string sandboxName(const std::string& database)
{
    std::string d = upperAscii(database);
    size_t b = d.find_first_not_of(" \t"), e = d.find_last_not_of(" \t");
    if (b == std::string::npos) return {};
    d = d.substr(b, e - b + 1);
    if (d == "SANDBOX") return "DEFAULT";
    if (d.rfind("SANDBOX:", 0) != 0) return {};
    std::string n = d.substr(8);
    return validSandboxName(n) ? n : std::string();
}

std::shared_ptr<Driver> makeSandboxDriver()
{
    // SQLite's global memory statistics take a process-wide lock on every allocation; the
    // sandbox reads only per-connection figures, so they are switched off before first use.
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
    return std::make_shared<SandboxDriver>();
}

}  // namespace tvx::oracle::sandbox
