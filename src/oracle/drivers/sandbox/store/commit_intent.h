// A commit that spans several schema files. SQLite commits attached WAL databases one after
// another, so a process killed in between would leave one schema committed and the other not
// (or a table's definition in its schema without its entries in the catalog).
// Before such a commit the rows as the transaction leaves them are written, with a number, to an
// intent file beside the sandbox, and each schema file is stamped with that number (its
// user_version) inside the transaction. The intent is removed once the commit is done. An
// intent left behind by a dead process is settled at the next logon: when some of its files
// carry its number the commit had begun, and the others get its rows; when none does it never
// happened. SQLite commits the catalog first; when only the catalog carries the number, the
// catalog's rows are set back as they were (the intent keeps those too), since a table's
// definition cannot be written again from rows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "oracle/drivers/sandbox/plsql.h"

struct sqlite3;

namespace tvx::oracle::sandbox {

class CommitIntent {
public:
    // Writes the intent for the open transaction of `db` and stamps its schema files; throws
    // OracleError when the intent cannot be written (nothing is committed then).
    static std::unique_ptr<CommitIntent> write(sqlite3* db, const std::string& directory, const std::string& sandbox,
                                               const std::vector<WrittenTable>& rows);
    ~CommitIntent();
    CommitIntent(const CommitIntent&) = delete;
    CommitIntent& operator=(const CommitIntent&) = delete;

    // After COMMIT: `transactionOpen` says SQLite kept the transaction (nothing committed). A
    // commit that failed half way is completed from the intent.
    void finish(bool committed, bool transactionOpen);

private:
    CommitIntent(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    std::string path_;
    int fd_ = -1;  // holds the intent's lock while its writer lives
};

// The files the open transaction of `db` writes, by schema name (the catalog is "main").
std::vector<std::string> writtenFiles(sqlite3* db);

// Settles the intents of sandbox `sandbox` in `directory` whose writers are gone; false when
// some intent is left (its writer lives, or it could not be settled).
bool recoverCommitIntents(const std::string& directory, const std::string& sandbox);

}  // namespace tvx::oracle::sandbox
