// The SQL functions of INTERVAL values: NUMTOYMINTERVAL, NUMTODSINTERVAL, TO_YMINTERVAL,
// TO_DSINTERVAL, datetime and interval arithmetic, EXTRACT of interval fields, and the keys
// of RANGE windows whose offsets are intervals.
#pragma once

#include <string_view>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace tvx::oracle::sandbox {

struct SessionContext;

void registerIntervalFunctions(sqlite3* db, SessionContext* context);

// a + b or a - b when an operand is an interval, or a difference of datetimes one of which is a
// TIMESTAMP; false, with nothing set, for any other operands.
bool intervalPlusMinus(sqlite3_context* c, sqlite3_value** a, bool minus);

// a * b or a / b with an interval operand; false, with nothing set, when there is none.
bool intervalTimesNumber(sqlite3_context* c, sqlite3_value** a, bool divide);

// EXTRACT(field FROM v) of an interval; false, with nothing set, when v is no interval.
bool extractFromInterval(sqlite3_context* c, std::string_view field, sqlite3_value* v);

}  // namespace tvx::oracle::sandbox
