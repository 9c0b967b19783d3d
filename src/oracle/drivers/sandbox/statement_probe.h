// Runs a failed DML statement once more to learn what SQLite's error leaves out, and undoes it.
#pragma once

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace tvx::oracle::sandbox {

// Runs `st` (bound as it ran) inside a savepoint, with `pragma` set to ON for the run; when it
// completes, `inspect` looks at the rows it left. Everything is rolled back afterwards.
void probeStatement(sqlite3* db, sqlite3_stmt* st, const char* pragma, const std::function<void()>& inspect);

}  // namespace tvx::oracle::sandbox
