// One sandbox as the process sees it: where its files are, the sessions logged on to it (their
// statistics are read by other sessions through v$sesstat) and its sequence counters.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <vector>

struct sqlite3;

namespace tvx::oracle::sandbox {

// The statistics of a session, by index into statisticNames().
enum Statistic {
    stRecursiveCalls,
    stDbBlockGets,
    stConsistentGets,
    stPhysicalReads,
    stRedoSize,
    stBytesSent,
    stBytesReceived,
    stRoundTrips,
    stSortsMemory,
    stSortsDisk,
    stUserCommits,
    stUserRollbacks,
    stExecuteCount,
    stParseCount,
    kStatisticCount
};

struct StatisticName {
    int number;  // statistic#
    const char* name;
};
const StatisticName* statisticNames();

struct SessionStats {
    int sid = 0;
    long long auditSid = 0;
    std::string username;
    std::atomic<long long> value[kStatisticCount] = {};
};

// The folder of sandbox files: TARVEX_SANDBOX_DIR, else $XDG_DATA_HOME/tarvex/sandbox, else
// ~/.local/share/tarvex/sandbox.
std::string sandboxDirectory();

// Creates the file (when missing) and its journals readable and writable by the owner only.
void prepareOwnerOnlyFile(const std::string& path);
// Creates the folder and its missing parents with permissions for the owner only.
void createOwnerOnlyFolder(const std::string& path, std::error_code& ec);

class SandboxStore {
public:
    // `memoryTag` non-empty: an in-memory sandbox, unique to that tag, kept in shared memory
    // (/dev/shm) files that are removed with the store.
    SandboxStore(std::string name, std::string directory, std::string memoryTag);
    ~SandboxStore();

    const std::string& name() const { return name_; }
    bool inMemory() const { return !memoryTag_.empty(); }
    std::string catalogLocation() const;
    // A user's schema file: named by the sandbox (never the name as typed), inside its folder.
    std::string schemaLocation(const std::string& user) const;
    // Where earlier versions kept the file ("" when the name could not have one).
    std::string formerSchemaLocation(const std::string& user) const;
    const std::string& directory() const { return directory_; }

    // Set at logon when the folder or the catalog cannot be written: every file is opened
    // read-only and writes fail with ORA-16000.
    std::atomic<bool> readOnly{false};
    // Whether a file or folder may be written (replaceable: root may write anywhere).
    static bool (*writable)(const std::string& path);
    // A "file:" URI that opens `path` read-only without writing beside it (immutable unless its
    // WAL holds pages not yet in the file).
    static std::string readOnlyUri(const std::string& path);

    // Changes whenever users (schemas) come or go, so sessions re-attach.
    std::atomic<int> generation{0};

    std::shared_ptr<SessionStats> registerSession(const std::string& user);
    void unregisterSession(int sid);
    std::vector<std::shared_ptr<SessionStats>> sessions();

    // Sequence values are not transactional: they are handed out here, across sessions.
    std::mutex sequenceMutex;
    std::map<std::string, long long> sequenceLast;  // "OWNER.NAME" -> last value handed out
    // Writes a sequence's last value in a transaction of its own, so a user's rollback never takes
    // it back and a user's open transaction never holds up another session's NEXTVAL. Call with
    // sequenceMutex held. False when the catalog could not be written.
    bool saveSequenceValue(const std::string& owner, const std::string& name, long long value);

    // Application contexts ACCESSED GLOBALLY: "NAMESPACE\x1fATTRIBUTE\x1fCLIENT_ID" -> value, seen by
    // every session of this process.
    std::mutex contextMutex;
    std::map<std::string, std::string> globalContextValues;

    // Settles the commits over several files that dead processes left half done, when the folder
    // changed since the last look: a session already logged on must not read them torn.
    void settleDeadCommits();

    // The store for a database name, shared by all connections of this process.
    static std::shared_ptr<SandboxStore> forFile(const std::string& name);

private:
    std::string name_;
    std::string directory_;
    std::string memoryTag_;
    std::mutex mutex_;
    std::map<int, std::shared_ptr<SessionStats>> sessions_;
    int nextSid_ = 10;
    sqlite3* sequenceDb_ = nullptr;  // the catalog, opened by saveSequenceValue
    std::mutex settleMutex_;
    long long folderSettled_ = -1;  // the folder's change time when no intent was left
};

}  // namespace tvx::oracle::sandbox
