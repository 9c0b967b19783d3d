#include "oracle/drivers/sandbox/statement_probe.h"

#include <sqlite3.h>

#include <string>

namespace tvx::oracle::sandbox {

void probeStatement(sqlite3* db, sqlite3_stmt* st, const char* pragma, const std::function<void()>& inspect)
{
    std::string on = std::string("PRAGMA ") + pragma + " = ON; SAVEPOINT sbx_probe";
    if (sqlite3_exec(db, on.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return;
    sqlite3_reset(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    sqlite3_reset(st);
    if (rc == SQLITE_DONE) inspect();
    std::string off = std::string("ROLLBACK TO sbx_probe; RELEASE sbx_probe; PRAGMA ") + pragma + " = OFF";
    sqlite3_exec(db, off.c_str(), nullptr, nullptr, nullptr);
}

}  // namespace tvx::oracle::sandbox
