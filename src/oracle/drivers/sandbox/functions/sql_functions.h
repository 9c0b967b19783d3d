// The Oracle functions the sandbox adds to SQLite: NVL, DECODE, TO_CHAR, TO_DATE, SUBSTR ...
#pragma once

#include <cstddef>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace tvx::oracle::sandbox {

struct SessionContext;

void registerSqlFunctions(sqlite3* db, SessionContext* context);

struct SqlFunctionDef {
    const char* name;
    int args;  // -1: any number
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
};

// Registers `count` functions, each called with `context` as its user data.
void registerFunctionTable(sqlite3* db, SessionContext* context, const SqlFunctionDef* defs, size_t count);

}  // namespace tvx::oracle::sandbox
