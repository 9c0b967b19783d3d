#include "oracle/drivers/sandbox/store/commit_intent.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>

#include "oracle/driver.h"
#include "oracle/drivers/sandbox/functions/interval_collation.h"
#include "oracle/drivers/sandbox/store/sandbox_store.h"

namespace tvx::oracle::sandbox {
namespace {

const char* const kSuffix = ".intent";

std::string quoted(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

struct Db {
    sqlite3* db = nullptr;
    Db() = default;
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    ~Db() { sqlite3_close_v2(db); }
    bool open(const std::string& path, int flags)
    {
        if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) return false;
        sqlite3_busy_timeout(db, 5000);
        return true;
    }
    bool exec(const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }
};

struct Stmt {
    sqlite3_stmt* st = nullptr;
    Stmt(sqlite3* db, const std::string& sql) { sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    ~Stmt() { sqlite3_finalize(st); }
    bool row() { return st && sqlite3_step(st) == SQLITE_ROW; }
    std::string text(int k) const
    {
        const unsigned char* t = sqlite3_column_text(st, k);
        return t ? reinterpret_cast<const char*>(t) : "";
    }
};

// The table's stored columns (generated ones cannot be written).
std::vector<std::string> storedColumns(sqlite3* db, const std::string& schema, const std::string& table)
{
    std::vector<std::string> out;
    Stmt st(db, "SELECT name FROM " + quoted(schema) + ".pragma_table_xinfo(?1) WHERE hidden = 0");
    sqlite3_bind_text(st.st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    while (st.row()) out.push_back(st.text(0));
    return out;
}

std::string joined(const std::vector<std::string>& names, const std::string& prefix = "")
{
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + prefix + quoted(n);
    return out;
}

std::string numbered(size_t n, const char* prefix)
{
    std::string out;
    for (size_t k = 0; k < n; ++k) out += (k ? ", " : "") + std::string(prefix) + std::to_string(k);
    return out;
}

// The rows of one table as `from` sees them into intent table `table`; a row not there is kept
// as absent (present = 0), and so is every row of a table not there.
bool copyRows(sqlite3* from, sqlite3* to, const WrittenTable& t, const std::string& table)
{
    std::vector<std::string> cols = storedColumns(from, t.schema, t.table);
    std::string create = "CREATE TABLE " + table + " (rid INTEGER PRIMARY KEY, present INTEGER";
    for (size_t k = 0; k < cols.size(); ++k) create += ", c" + std::to_string(k);
    if (sqlite3_exec(to, (create + ")").c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    Stmt read(from, "SELECT " + (cols.empty() ? std::string("NULL") : joined(cols)) + " FROM " + quoted(t.schema) + "." +
                        quoted(t.table) + " WHERE rowid = ?1");
    std::string marks = "?, ?";
    for (size_t k = 0; k < cols.size(); ++k) marks += ", ?";
    Stmt write(to, "INSERT INTO " + table + " VALUES (" + marks + ")");
    if (!write.st) return false;
    for (long long id : t.rows) {
        sqlite3_bind_int64(read.st, 1, id);
        bool present = read.st && sqlite3_step(read.st) == SQLITE_ROW;
        sqlite3_bind_int64(write.st, 1, id);
        sqlite3_bind_int(write.st, 2, present);
        for (int k = 0; present && k < static_cast<int>(cols.size()); ++k)
            sqlite3_bind_value(write.st, k + 3, sqlite3_column_value(read.st, k));
        int rc = sqlite3_step(write.st);
        sqlite3_reset(read.st);
        sqlite3_reset(write.st);
        sqlite3_clear_bindings(write.st);
        if (rc != SQLITE_DONE) return false;
    }
    return true;
}

// The catalog's rows as they were before the transaction: what undoes its part of a commit that
// reached the catalog alone (a table's definition cannot be written again from rows).
bool copyCatalogBefore(sqlite3* db, sqlite3* to, const std::vector<WrittenTable>& rows)
{
    if (std::none_of(rows.begin(), rows.end(), [](const WrittenTable& t) { return t.schema == "main" && !t.rows.empty(); }))
        return true;
    Db committed;
    const char* catalog = sqlite3_db_filename(db, "main");
    if (!catalog || !*catalog || !committed.open(catalog, SQLITE_OPEN_READONLY) || !committed.exec("BEGIN")) return false;
    for (size_t n = 0; n < rows.size(); ++n)
        if (rows[n].schema == "main" && !rows[n].rows.empty() && !copyRows(committed.db, to, rows[n], "b" + std::to_string(n)))
            return false;
    return committed.exec("COMMIT");
}

bool writeIntent(sqlite3* db, const std::string& path, long long txid, const std::vector<std::string>& schemas,
                 const std::vector<WrittenTable>& rows)
{
    Db intent;
    if (!intent.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) return false;
    // no journal: an intent cut short is one whose commit never began, and it is thrown away
    if (!intent.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=FULL; BEGIN; "
                     "CREATE TABLE intent (txid INTEGER, schema TEXT, file TEXT); "
                     "CREATE TABLE tables (n INTEGER PRIMARY KEY, schema TEXT, tbl TEXT)"))
        return false;
    Stmt file(intent.db, "INSERT INTO intent VALUES (?1, ?2, ?3)");
    for (const std::string& s : schemas) {
        const char* name = sqlite3_db_filename(db, s.c_str());
        if (!name || !*name) return false;
        sqlite3_bind_int64(file.st, 1, txid);
        sqlite3_bind_text(file.st, 2, s.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(file.st, 3, name, -1, SQLITE_TRANSIENT);
        if (sqlite3_step(file.st) != SQLITE_DONE) return false;
        sqlite3_reset(file.st);
    }
    Stmt table(intent.db, "INSERT INTO tables VALUES (?1, ?2, ?3)");
    for (size_t n = 0; n < rows.size(); ++n) {
        if (rows[n].rows.empty()) continue;
        sqlite3_bind_int64(table.st, 1, static_cast<long long>(n));
        sqlite3_bind_text(table.st, 2, rows[n].schema.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(table.st, 3, rows[n].table.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(table.st) != SQLITE_DONE || !copyRows(db, intent.db, rows[n], "r" + std::to_string(n))) return false;
        sqlite3_reset(table.st);
    }
    return copyCatalogBefore(db, intent.db, rows) && intent.exec("COMMIT");
}

void syncFolder(const std::string& path)
{
    int fd = ::open(std::filesystem::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

long long userVersion(sqlite3* db, const std::string& schema)
{
    Stmt st(db, "PRAGMA " + quoted(schema) + ".user_version");
    return st.row() ? sqlite3_column_int64(st.st, 0) : -1;
}

// Gives one file the intent's rows (tables `prefix`<n>: "r" as the transaction leaves them, "b" as
// they were) and the number `txid`, in one transaction of that file.
bool applyRows(const std::string& intentPath, long long txid, const std::string& schema, const std::string& file,
               const std::string& prefix = "r")
{
    Db db;
    if (!db.open(file, SQLITE_OPEN_READWRITE)) return false;
    // keys on interval columns compare through it
    registerIntervalCollation(db.db);
    // the rows are what the triggers and keys made of them already
    sqlite3_db_config(db.db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    Stmt attach(db.db, "ATTACH DATABASE ?1 AS intent");
    sqlite3_bind_text(attach.st, 1, intentPath.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(attach.st) != SQLITE_DONE || !db.exec("BEGIN IMMEDIATE")) return false;
    Stmt tables(db.db, "SELECT n, tbl FROM intent.tables WHERE schema = ?1");
    sqlite3_bind_text(tables.st, 1, schema.c_str(), -1, SQLITE_TRANSIENT);
    bool ok = tables.st != nullptr;
    while (ok && tables.row()) {
        Stmt held(db.db, "SELECT count(*) FROM intent.sqlite_master WHERE name = ?1");
        sqlite3_bind_text(held.st, 1, (prefix + tables.text(0)).c_str(), -1, SQLITE_TRANSIENT);
        if (!held.row() || sqlite3_column_int(held.st, 0) == 0) continue;  // no rows of it were there before
        std::string r = "intent." + prefix + tables.text(0), target = "main." + quoted(tables.text(1));
        std::vector<std::string> cols = storedColumns(db.db, "main", tables.text(1));
        Stmt width(db.db, "SELECT count(*) - 2 FROM intent.pragma_table_info(?1)");
        sqlite3_bind_text(width.st, 1, (prefix + tables.text(0)).c_str(), -1, SQLITE_TRANSIENT);
        cols.resize(std::min<size_t>(cols.size(), width.row() ? sqlite3_column_int64(width.st, 0) : 0));
        ok = db.exec("DELETE FROM " + target + " WHERE rowid IN (SELECT rid FROM " + r + ")") &&
             db.exec("INSERT INTO " + target + " (rowid" + (cols.empty() ? "" : ", ") + joined(cols) + ") SELECT rid" +
                     (cols.empty() ? "" : ", ") + numbered(cols.size(), "c") + " FROM " + r + " WHERE present");
    }
    ok = ok && db.exec("PRAGMA main.user_version = " + std::to_string(txid)) && db.exec("COMMIT");
    if (!ok) db.exec("ROLLBACK");
    return ok;
}

// True when the intent is settled: its commit finished everywhere, or never began.
bool settle(const std::string& path)
{
    Db intent;
    if (!intent.open("file:" + path + "?mode=ro", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI)) return true;
    struct File {
        std::string schema, path;
        bool stamped = false;
    };
    std::vector<File> files;
    long long txid = 0;
    Stmt st(intent.db, "SELECT txid, schema, file FROM intent");
    while (st.row()) {
        txid = sqlite3_column_int64(st.st, 0);
        files.push_back({st.text(1), st.text(2)});
    }
    bool begun = false, schemaDone = false;
    const File* catalog = nullptr;
    for (File& f : files) {
        Db db;
        f.stamped = db.open(f.path, SQLITE_OPEN_READONLY) && userVersion(db.db, "main") == txid;
        begun |= f.stamped;
        if (f.schema == "main") catalog = &f;
        else schemaDone |= f.stamped;
    }
    // SQLite commits the catalog first: when no schema file followed, the catalog is set back
    if (catalog && catalog->stamped && !schemaDone) return applyRows(path, 0, "main", catalog->path, "b");
    bool ok = true;
    for (const File& f : files)
        if (begun && !f.stamped) ok &= applyRows(path, txid, f.schema, f.path);
    return ok;
}

std::atomic<long long> intentCounter{0};

}  // namespace

std::vector<std::string> writtenFiles(sqlite3* db)
{
    std::vector<std::string> files;
    for (int i = 0; const char* name = sqlite3_db_name(db, i); ++i)
        if (i != 1 && sqlite3_txn_state(db, name) == SQLITE_TXN_WRITE) files.push_back(name);
    return files;
}

std::unique_ptr<CommitIntent> CommitIntent::write(sqlite3* db, const std::string& directory, const std::string& sandbox,
                                                  const std::vector<WrittenTable>& rows)
{
    std::vector<std::string> schemas = writtenFiles(db);
    std::string path = directory + "/" + sandbox + ".commit-" + std::to_string(::getpid()) + "-" +
                       std::to_string(++intentCounter) + kSuffix;
    // written under another name, locked, so that no one takes it for a dead writer's
    std::string building = path + ".new";
    int fd = ::open(building.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
        if (fd >= 0) ::close(fd);
        throw OracleError::ora(1114, "IO error writing block to file " + building + " (cannot write the commit's intent)");
    }
    std::unique_ptr<CommitIntent> intent(new CommitIntent(path, fd));
    static std::mt19937_64 numbers{std::random_device{}()};
    static std::mutex numbersMutex;
    long long txid;
    {
        std::lock_guard lock(numbersMutex);
        txid = static_cast<long long>(numbers() % 2147483646) + 1;
    }
    bool ok = writeIntent(db, building, txid, schemas, rows) && ::fsync(fd) == 0 && ::rename(building.c_str(), path.c_str()) == 0;
    if (ok) syncFolder(path);
    for (const std::string& s : schemas)
        ok = ok && sqlite3_exec(db, ("PRAGMA " + quoted(s) + ".user_version = " + std::to_string(txid)).c_str(), nullptr,
                                nullptr, nullptr) == SQLITE_OK;
    if (!ok) {
        ::unlink(building.c_str());
        intent->finish(false, true);
        throw OracleError::ora(1114, "IO error writing block to file " + path + " (cannot write the commit's intent)");
    }
    return intent;
}

CommitIntent::~CommitIntent()
{
    if (fd_ >= 0) finish(false, false);
}

void CommitIntent::finish(bool committed, bool transactionOpen)
{
    if (fd_ < 0) return;
    // a failed commit that had begun is completed; one that kept its transaction had not begun
    if (committed || transactionOpen || settle(path_)) ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}


bool recoverCommitIntents(const std::string& directory, const std::string& sandbox)
{
    bool settled = true;
    std::error_code ec;
    const std::string prefix = sandbox + ".commit-";
    for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || name.size() < std::strlen(kSuffix) ||
            name.compare(name.size() - std::strlen(kSuffix), std::string::npos, kSuffix) != 0)
            continue;
        std::string path = entry.path().string();
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {}, named {};
        // its writer still holds it, or has just removed it
        bool dead = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
                    held.st_ino == named.st_ino;
        if (dead && settle(path)) ::unlink(path.c_str());
        else settled = false;
        ::close(fd);
    }
    return settled;
}

}  // namespace tvx::oracle::sandbox
