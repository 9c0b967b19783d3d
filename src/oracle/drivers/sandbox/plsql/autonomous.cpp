// PRAGMA AUTONOMOUS_TRANSACTION on the session's one SQLite connection. A pre-update hook keeps,
// for the open transaction, every row of the schemas it wrote and the row as it was before; a
// statement trace keeps the savepoints open. An autonomous unit first reads the caller's rows as
// they are at each savepoint and now, sets them back to what they were (so it neither sees nor
// commits them), runs, and on the way out puts the caller's rows and savepoints back.
// Debian's libsqlite3 is built with the pre-update hook; its header declares it on request
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include <sqlite3.h>

#include <strings.h>

#include <cctype>
#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_map>

#include "oracle/drivers/sandbox/plsql.h"
#include "oracle/drivers/sandbox/plsql/runtime.h"

namespace tvx::oracle::sandbox {
namespace {

using Image = std::vector<sqlite3_value*>;

void freeImage(Image& row)
{
    for (sqlite3_value* v : row) sqlite3_value_free(v);
    row.clear();
}

struct TouchedRow {
    bool inserted = false;  // not there when the transaction began
    Image before;           // when it was there: its values then
    std::vector<Image> levels;  // while set aside: the caller's values at each savepoint and now (empty: no row)
};

struct TableRows {
    std::string db, table;
    std::unordered_map<int64_t, TouchedRow> rows;
};

using Touched = std::map<std::pair<std::string, std::string>, TableRows>;

void freeTouched(Touched& t)
{
    for (auto& [key, tr] : t)
        for (auto& [id, row] : tr.rows) {
            freeImage(row.before);
            for (Image& l : row.levels) freeImage(l);
        }
    t.clear();
}

// The rows the open transaction wrote; one per connection, freed with it.
struct TransactionRows {
    Touched touched;
    std::vector<std::string> savepoints;  // open, outermost first
    TableRows* last = nullptr;
    bool paused = false;     // the sandbox itself is moving rows aside or back
    long long commits = 0;   // COMMITs and ROLLBACKs seen
    long long entryCommits = 0;  // `commits` when the running autonomous unit began
    const Touched* caller = nullptr;  // while an autonomous unit runs: its caller's rows
    bool conflict = false;   // the autonomous unit wrote a row its caller holds
    std::map<std::string, std::set<int64_t>> catalog;  // the catalog's rows written, by table

    void clear()
    {
        freeTouched(touched);
        catalog.clear();
        last = nullptr;
        ++commits;
    }
    TableRows& table(const char* db, const char* name)
    {
        if (last && last->table == name && last->db == db) return *last;
        TableRows& t = touched[{db, name}];
        if (t.table.empty()) {
            t.db = db;
            t.table = name;
        }
        return *(last = &t);
    }
};

std::unordered_map<sqlite3*, TransactionRows*>& registry()
{
    static std::unordered_map<sqlite3*, TransactionRows*> r;
    return r;
}

void touch(TransactionRows& t, sqlite3* db, TableRows& tr, int64_t key, bool inserted)
{
    if (t.caller) {
        auto it = t.caller->find({tr.db, tr.table});
        if (it != t.caller->end() && it->second.rows.count(key) && !it->second.rows.at(key).inserted) t.conflict = true;
    }
    auto [it, fresh] = tr.rows.try_emplace(key);
    if (!fresh) return;
    it->second.inserted = inserted;
    if (inserted) return;
    int n = sqlite3_preupdate_count(db);
    for (int k = 0; k < n; ++k) {
        sqlite3_value* v = nullptr;
        sqlite3_preupdate_old(db, k, &v);
        it->second.before.push_back(sqlite3_value_dup(v));
    }
}

void onChange(void* p, sqlite3* db, int op, const char* schema, const char* table, sqlite3_int64 oldKey, sqlite3_int64 newKey)
{
    auto* t = static_cast<TransactionRows*>(p);
    if (std::strcmp(schema, "main") == 0) {
        // kept only for a commit over the catalog and other files; no autonomous unit sets them aside
        std::set<int64_t>& rows = t->catalog[table];
        rows.insert(op == SQLITE_INSERT ? newKey : oldKey);
        if (op == SQLITE_UPDATE) rows.insert(newKey);
        return;
    }
    if (t->paused || std::strcmp(schema, "temp") == 0) return;
    TableRows& tr = t->table(schema, table);
    if (op == SQLITE_INSERT) touch(*t, db, tr, newKey, true);
    else {
        touch(*t, db, tr, oldKey, false);
        if (op == SQLITE_UPDATE && newKey != oldKey) touch(*t, db, tr, newKey, true);
    }
}

int onCommit(void* p)
{
    auto* t = static_cast<TransactionRows*>(p);
    t->clear();
    t->savepoints.clear();
    return 0;
}

bool startsWithWord(const char*& s, const char* word)
{
    while (*s == ' ' || *s == '\n' || *s == '\t') ++s;
    size_t n = std::strlen(word);
    if (strncasecmp(s, word, n) != 0 || std::isalnum(static_cast<unsigned char>(s[n])) || s[n] == '_') return false;
    s += n;
    return true;
}

std::string savepointName(const char* s)
{
    while (*s == ' ') ++s;
    std::string n;
    if (*s == '"') {
        const char* close = std::strchr(s + 1, '"');
        n = close ? std::string(s + 1, close) : std::string(s + 1);
        for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return n;
    }
    for (; *s && *s != ';' && *s != ' ' && *s != '\n'; ++s) n += static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
    return n;
}

// SAVEPOINT / RELEASE / ROLLBACK TO as each statement starts: the stack of open savepoints.
int onStatement(unsigned type, void* p, void* stmt, void*)
{
    if (type != SQLITE_TRACE_STMT) return 0;
    auto* t = static_cast<TransactionRows*>(p);
    const char* s = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
    if (!s) return 0;
    while (*s == ' ' || *s == '\n' || *s == '\t') ++s;
    const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
    if (first != 'S' && first != 'R') return 0;  // most statements: none of the three words
    auto& sp = t->savepoints;
    auto dropTo = [&](const std::string& n, bool keep) {
        for (size_t k = sp.size(); k-- > 0;)
            if (sp[k] == n) {
                sp.resize(keep ? k + 1 : k);
                return;
            }
    };
    if (startsWithWord(s, "SAVEPOINT")) sp.push_back(savepointName(s));
    else if (startsWithWord(s, "RELEASE")) {
        startsWithWord(s, "SAVEPOINT");
        dropTo(savepointName(s), false);
    } else if (startsWithWord(s, "ROLLBACK")) {
        startsWithWord(s, "TRANSACTION");
        if (!startsWithWord(s, "TO")) return 0;
        startsWithWord(s, "SAVEPOINT");
        dropTo(savepointName(s), true);
    }
    return 0;
}

void onRollback(void* p)
{
    auto* t = static_cast<TransactionRows*>(p);
    t->clear();
    t->savepoints.clear();
}

void noop(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_null(ctx); }

void destroy(void* p)
{
    auto* t = static_cast<TransactionRows*>(p);
    for (auto it = registry().begin(); it != registry().end(); ++it)
        if (it->second == t) {
            registry().erase(it);
            break;
        }
    freeTouched(t->touched);
    delete t;
}

std::string quoted(const std::string& n) { return "\"" + n + "\""; }

// The table's stored columns (generated ones are left out) as "c1", "c2" ..., and which of
// the pre-update hook's values they are.
struct Columns {
    std::string list;
    std::vector<int> index;
};

Columns storedColumns(sqlite3* db, const TableRows& tr)
{
    Columns c;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("SELECT name, hidden FROM " + quoted(tr.db) + ".pragma_table_xinfo(?1)").c_str(), -1, &st, nullptr);
    sqlite3_bind_text(st, 1, tr.table.c_str(), -1, SQLITE_TRANSIENT);
    for (int k = 0; sqlite3_step(st) == SQLITE_ROW; ++k) {
        if (sqlite3_column_int(st, 1) != 0) continue;
        c.list += (c.list.empty() ? "" : ", ") + quoted(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        c.index.push_back(k);
    }
    sqlite3_finalize(st);
    return c;
}

class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) : db_(db)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st_, nullptr) != SQLITE_OK)
            throw OracleError::ora(600, "internal error code, arguments: [autonomous transaction], [" + std::string(sqlite3_errmsg(db)) + "]");
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() { return st_; }
    int run()
    {
        int rc = sqlite3_step(st_);
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
        return rc;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

// Writes set aside or put back without firing triggers; keys are checked at the end only.
class QuietWrites {
public:
    QuietWrites(sqlite3* db, TransactionRows& t) : db_(db), t_(t)
    {
        t_.paused = true;
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, -1, &triggers_);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        Statement q(db_, "PRAGMA defer_foreign_keys");
        deferred_ = sqlite3_step(q.get()) == SQLITE_ROW && sqlite3_column_int(q.get(), 0);
        sqlite3_exec(db_, "PRAGMA defer_foreign_keys = ON", nullptr, nullptr, nullptr);
    }
    ~QuietWrites()
    {
        if (!deferred_) sqlite3_exec(db_, "PRAGMA defer_foreign_keys = OFF", nullptr, nullptr, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, triggers_, nullptr);
        t_.paused = false;
    }
    QuietWrites(const QuietWrites&) = delete;
    QuietWrites& operator=(const QuietWrites&) = delete;

private:
    sqlite3* db_;
    TransactionRows& t_;
    int triggers_ = 1;
    bool deferred_ = false;
};

void bindImage(sqlite3_stmt* st, const Image& row, const std::vector<int>& index, int first)
{
    for (size_t k = 0; k < index.size(); ++k)
        if (static_cast<size_t>(index[k]) < row.size()) sqlite3_bind_value(st, first + static_cast<int>(k), row[index[k]]);
}

std::string placeholders(size_t n)
{
    std::string s;
    for (size_t k = 0; k < n; ++k) s += k ? ", ?" : "?";
    return s;
}

// The caller's rows as they are now, then (rolling back to each) as they were when each of its
// savepoints was made, innermost first; the savepoints themselves are gone after that.
void readLevels(sqlite3* db, Touched& caller, const std::vector<std::string>& savepoints)
{
    size_t n = savepoints.size();
    for (size_t level = n + 1; level-- > 0;) {
        if (level < n) sqlite3_exec(db, ("ROLLBACK TO " + quoted(savepoints[level])).c_str(), nullptr, nullptr, nullptr);
        for (auto& [key, tr] : caller) {
            Columns cols = storedColumns(db, tr);
            Statement read(db, "SELECT " + cols.list + " FROM " + quoted(tr.db) + "." + quoted(tr.table) + " WHERE rowid = ?1");
            for (auto& [id, row] : tr.rows) {
                row.levels.resize(n + 1);
                sqlite3_bind_int64(read.get(), 1, id);
                if (sqlite3_step(read.get()) == SQLITE_ROW)
                    for (int k = 0; k < sqlite3_column_count(read.get()); ++k)
                        row.levels[level].push_back(sqlite3_value_dup(sqlite3_column_value(read.get(), k)));
                sqlite3_reset(read.get());
            }
        }
    }
}

// Each row as it was when the transaction began.
void setAside(sqlite3* db, TransactionRows& t, Touched& caller)
{
    for (auto& [key, tr] : caller) {
        std::string table = quoted(tr.db) + "." + quoted(tr.table);
        Columns cols = storedColumns(db, tr);
        QuietWrites quiet(db, t);
        Statement remove(db, "DELETE FROM " + table + " WHERE rowid = ?1");
        Statement insert(db, "INSERT INTO " + table + " (rowid, " + cols.list + ") VALUES (?, " + placeholders(cols.index.size()) + ")");
        for (auto& [id, row] : tr.rows) {
            sqlite3_bind_int64(remove.get(), 1, id);
            remove.run();
        }
        for (auto& [id, row] : tr.rows) {
            if (row.inserted) continue;
            sqlite3_bind_int64(insert.get(), 1, id);
            bindImage(insert.get(), row.before, cols.index, 2);
            insert.run();
        }
    }
}

// Where the caller's rows are put back: a row it inserted whose rowid the autonomous unit took
// meanwhile comes back under a new one.
struct Placed {
    std::map<std::pair<std::string, std::string>, std::map<int64_t, int64_t>> moved;
    std::set<std::pair<std::pair<std::string, std::string>, int64_t>> present;  // caller's inserted rows written back
};

// The caller's rows as they were at `level`. False when a row cannot come back (a key the
// autonomous unit committed meanwhile).
bool putLevel(sqlite3* db, TransactionRows& t, Touched& caller, size_t level, Placed& placed)
{
    bool ok = true;
    for (auto& [key, tr] : caller) {
        std::string table = quoted(tr.db) + "." + quoted(tr.table);
        Columns cols = storedColumns(db, tr);
        std::vector<int> all(cols.index.size());
        for (size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int>(k);
        QuietWrites quiet(db, t);
        Statement remove(db, "DELETE FROM " + table + " WHERE rowid = ?1");
        Statement insert(db, "INSERT INTO " + table + " (rowid, " + cols.list + ") VALUES (?, " + placeholders(all.size()) + ")");
        Statement append(db, "INSERT INTO " + table + " (" + cols.list + ") VALUES (" + placeholders(all.size()) + ")");
        auto& moved = placed.moved[key];
        auto where = [&](int64_t id) { return moved.count(id) ? moved[id] : id; };
        for (auto& [id, row] : tr.rows) {
            if (row.inserted && !placed.present.count({key, id})) continue;
            sqlite3_bind_int64(remove.get(), 1, where(id));
            remove.run();
            placed.present.erase({key, id});
        }
        for (auto& [id, row] : tr.rows) {
            const Image& image = row.levels[level];
            if (image.empty()) continue;
            sqlite3_bind_int64(insert.get(), 1, where(id));
            bindImage(insert.get(), image, all, 2);
            int rc = insert.run();
            if (row.inserted && !moved.count(id) && (rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_ROWID)) {
                bindImage(append.get(), image, all, 1);
                rc = append.run();
                if (rc == SQLITE_DONE) moved[id] = sqlite3_last_insert_rowid(db);
            }
            if (row.inserted && rc == SQLITE_DONE) placed.present.insert({key, id});
            ok &= rc == SQLITE_DONE;
        }
    }
    return ok;
}

// The caller's rows and savepoints back. `fromSavepoint`: the outermost savepoint is still
// there, holding the rows as they were when it was made.
bool putBack(sqlite3* db, TransactionRows& t, Touched& caller, const std::vector<std::string>& savepoints, bool fromSavepoint)
{
    Placed placed;
    bool ok = true;
    const size_t n = savepoints.size();
    if (fromSavepoint) {
        sqlite3_exec(db, ("ROLLBACK TO " + quoted(savepoints[0])).c_str(), nullptr, nullptr, nullptr);
    } else {
        ok &= putLevel(db, t, caller, 0, placed);
        if (n > 0) sqlite3_exec(db, ("SAVEPOINT " + quoted(savepoints[0])).c_str(), nullptr, nullptr, nullptr);
    }
    for (size_t level = 1; level <= n; ++level) {
        ok &= putLevel(db, t, caller, level, placed);
        if (level < n) sqlite3_exec(db, ("SAVEPOINT " + quoted(savepoints[level])).c_str(), nullptr, nullptr, nullptr);
    }
    // the rows keep their places in the transaction's record, under their new rowids
    for (auto& [key, moved] : placed.moved) {
        auto& rows = caller[key].rows;
        for (auto& [from, to] : moved) {
            TouchedRow row = std::move(rows[from]);
            rows.erase(from);
            rows[to] = std::move(row);
        }
    }
    for (auto& [key, tr] : caller)
        for (auto& [id, row] : tr.rows) {
            for (Image& l : row.levels) freeImage(l);
            row.levels.clear();
        }
    return ok;
}

}  // namespace

void trackTransactionRows(SandboxConnection& c)
{
    auto* t = new TransactionRows;
    if (sqlite3_create_function_v2(c.db(), "SBX_TRANSACTION_ROWS", 0, SQLITE_UTF8, t, noop, nullptr, nullptr, destroy) != SQLITE_OK) {
        delete t;
        return;
    }
    registry()[c.db()] = t;
    sqlite3_preupdate_hook(c.db(), onChange, t);
    sqlite3_commit_hook(c.db(), onCommit, t);
    sqlite3_rollback_hook(c.db(), onRollback, t);
    sqlite3_trace_v2(c.db(), SQLITE_TRACE_STMT, onStatement, t);
}

std::vector<WrittenTable> transactionRows(sqlite3* db)
{
    std::vector<WrittenTable> out;
    auto it = registry().find(db);
    if (it == registry().end()) return out;
    for (const auto& [key, tr] : it->second->touched) {
        WrittenTable w{key.first, key.second, {}};
        w.rows.reserve(tr.rows.size());
        for (const auto& [id, row] : tr.rows) w.rows.push_back(id);
        out.push_back(std::move(w));
    }
    return out;
}

std::vector<WrittenTable> catalogRows(sqlite3* db)
{
    std::vector<WrittenTable> out;
    auto it = registry().find(db);
    if (it == registry().end()) return out;
    for (const auto& [table, rows] : it->second->catalog)
        out.push_back(WrittenTable{"main", table, std::vector<long long>(rows.begin(), rows.end())});
    return out;
}

namespace plsql {

void checkAutonomousCommit(Engine& e)
{
    auto it = registry().find(e.connection().db());
    if (!e.autonomousDepth_ || it == registry().end() || !it->second->conflict) return;
    TransactionRows& t = *it->second;
    t.conflict = false;
    // the autonomous unit's work since it began (or since its last COMMIT) is undone
    if (t.commits == t.entryCommits) {
        sqlite3_exec(e.connection().db(), "ROLLBACK TO sbx_autonomous", nullptr, nullptr, nullptr);
        freeTouched(t.touched);
        t.last = nullptr;
    } else {
        e.connection().rollbackWork(false);
    }
    e.raise(60, "deadlock detected while waiting for resource");
}

Flow runAutonomous(Engine& e, const std::function<Flow()>& body)
{
    sqlite3* db = e.connection().db();
    auto found = registry().find(db);
    if (found == registry().end()) return body();
    TransactionRows& t = *found->second;
    Touched caller = std::move(t.touched);
    t.touched.clear();
    t.last = nullptr;
    const std::vector<std::string> savepoints = t.savepoints;
    const bool setBack = !caller.empty();
    if (setBack) {
        readLevels(db, caller, savepoints);
        setAside(db, t, caller);
    }
    e.connection().beginIfNeeded();
    sqlite3_exec(db, "SAVEPOINT sbx_autonomous", nullptr, nullptr, nullptr);
    const Touched* outerCaller = t.caller;
    const bool outerConflict = t.conflict;
    const long long outerEntry = t.entryCommits, commits = t.commits;
    t.caller = &caller;
    t.conflict = false;
    t.entryCommits = commits;
    ++e.autonomousDepth_;
    std::exception_ptr failure;
    Flow flow = Flow::Normal;
    try {
        flow = body();
    } catch (...) {
        failure = std::current_exception();
    }
    --e.autonomousDepth_;
    t.caller = outerCaller;
    t.conflict = outerConflict;
    t.entryCommits = outerEntry;
    const bool open = !t.touched.empty();
    // its own work left uncommitted is undone
    const bool committed = t.commits != commits;
    if (!committed)
        sqlite3_exec(db, "ROLLBACK TO sbx_autonomous; RELEASE sbx_autonomous", nullptr, nullptr, nullptr);
    else if (open)
        e.connection().rollbackWork(false);
    freeTouched(t.touched);
    t.last = nullptr;
    if (setBack) {
        e.connection().beginIfNeeded();
        bool ok = putBack(db, t, caller, savepoints, !committed && !savepoints.empty());
        t.touched = std::move(caller);
        if (!ok && !failure) e.raise(60, "deadlock detected while waiting for resource");
    } else if (committed && !savepoints.empty()) {
        // no rows of the caller's, but its savepoints (its statement's among them) went with the commit
        e.connection().beginIfNeeded();
        for (const std::string& s : savepoints) sqlite3_exec(db, ("SAVEPOINT " + quoted(s)).c_str(), nullptr, nullptr, nullptr);
    }
    if (failure) std::rethrow_exception(failure);
    if (open) e.raise(6519, "active autonomous transaction detected and rolled back");
    return flow;
}

}  // namespace plsql
}  // namespace tvx::oracle::sandbox
