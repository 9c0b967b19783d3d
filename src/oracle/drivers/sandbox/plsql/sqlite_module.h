// A read-only SQLite virtual table module from its callbacks: connect, plan, scan, nothing else.
#pragma once

#include <sqlite3.h>

#include <cstring>

namespace tvx::oracle::sandbox::plsql {

struct ScanCallbacks {
    decltype(sqlite3_module::xConnect) connect;
    decltype(sqlite3_module::xBestIndex) bestIndex;
    decltype(sqlite3_module::xDisconnect) disconnect;
    decltype(sqlite3_module::xOpen) open;
    decltype(sqlite3_module::xClose) close;
    decltype(sqlite3_module::xFilter) filter;
    decltype(sqlite3_module::xNext) next;
    decltype(sqlite3_module::xEof) eof;
    decltype(sqlite3_module::xColumn) column;
    decltype(sqlite3_module::xRowid) rowid;
};

inline sqlite3_module readOnlyModule(const ScanCallbacks& c)
{
    sqlite3_module m;
    std::memset(&m, 0, sizeof m);
    m.xConnect = c.connect;
    m.xBestIndex = c.bestIndex;
    m.xDisconnect = c.disconnect;
    m.xOpen = c.open;
    m.xClose = c.close;
    m.xFilter = c.filter;
    m.xNext = c.next;
    m.xEof = c.eof;
    m.xColumn = c.column;
    m.xRowid = c.rowid;
    return m;
}

}  // namespace tvx::oracle::sandbox::plsql
