// PL/SQL values to and from SQLite's, for the engine's SQL functions and trigger hooks.
#pragma once

#include <optional>

#include "oracle/drivers/sandbox/plsql/value.h"

struct sqlite3_value;
struct sqlite3_context;

namespace tvx::oracle::sandbox::plsql {

class Engine;

PlValue fromSqlite(sqlite3_value* v);
// A SQL function's argument for a PL/SQL call: fromSqlite, and CURSOR(subquery) opened.
PlValue argumentFromSqlite(Engine& e, sqlite3_value* v);
// fromSqlite of a text value.
PlValue fromSqliteText(std::string text);
// A SQL function's argument as text; empty for NULL.
std::string argText(sqlite3_value* v);
// In a SQL function's catch (...): the error in flight as the function's error.
void resultError(sqlite3_context* ctx);
// Sets the result of a SQL function call; false for values SQL cannot hold (records, booleans).
// An object goes to SQL as a BLOB led by its MAP value when `engine` is there to find one.
bool resultToSqlite(sqlite3_context* ctx, const PlValue& v, Engine* engine = nullptr);
// An object's MAP method's value: what SQL sorts and compares instances of its type by.
std::optional<PlValue> sqlSortKey(Engine& e, const PlValue& v);

}  // namespace tvx::oracle::sandbox::plsql
