// LOB locators of the sandbox: a CLOB or BLOB cell of a fetched row, written through to its
// row, and the temporary LOBs of bind variables.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "oracle/lob_locator.h"

struct sqlite3;

namespace tvx::oracle::sandbox {

// Where a column LOB lives; db null when the row cannot be located (the LOB is then read-only).
struct LobTarget {
    sqlite3* db = nullptr;
    std::string table;   // "SCHEMA"."TABLE"
    std::string column;  // "COLUMN"
    long long rowid = 0;
    std::function<void()> beforeWrite;  // opens the session's transaction
};

std::shared_ptr<LobLocator> makeColumnLob(LobKind kind, std::string content, LobTarget target);
std::shared_ptr<LobLocator> makeTemporaryLob(LobKind kind);

// Gives a temporary LOB its content (a statement assigned it); the locator is then initialised.
void assignLob(LobLocator& lob, const std::string& content);

}  // namespace tvx::oracle::sandbox
