// The extra entry points of the stand-in client library: what the tests use to choose the server
// behind it and to read its counters. The driver never calls them.
#pragma once

#include <cstdint>
#include <memory>

#include "oracle/driver.h"

extern "C" {
// Serves every later logon from `driver` (the scripted test server, a sandbox ...); null goes
// back to the default, a sandbox named after the connect string.
void tvxStandinUseDriver(const std::shared_ptr<tvx::oracle::Driver>* driver);
// Round trips to the "server" so far, and the CPU time the stand-in spent answering them.
void tvxStandinCounters(uint64_t* roundTrips, uint64_t* workNanos);
void tvxStandinResetCounters();
// Statements parsed by the "server" (a statement found in the client's statement cache needs
// none), and the most bytes a single fetch handed to piece-by-piece defines.
void tvxStandinMoreCounters(uint64_t* parses, uint64_t* largestFetchBytes);
// The next statement whose text holds `marker` loses the connection: a query at the fetch that
// would pass `afterRows` rows, anything else at execute, failing with ORA-`code`. Null clears.
void tvxStandinDropOn(const char* marker, uint64_t afterRows, int code);
// Select-list columns with these names (comma-separated) are of national character types:
// character set form 2, as NCHAR, NVARCHAR2 and NCLOB columns report. Null clears.
void tvxStandinNationalColumns(const char* names);
// Select-list columns reported with types the sandbox lacks: "NAME=CODE" items separated by
// commas, "NAME=108:SCHEMA.TYPE" for an object type (119 JSON, 127 VECTOR, 252 BOOLEAN, 184 ANSI
// DATE, 116 nested cursor). Null clears. Also read from TVX_STANDIN_COLUMN_TYPES.
void tvxStandinColumnTypes(const char* types);
}

using StandinUseDriverFn = void (*)(const std::shared_ptr<tvx::oracle::Driver>*);
using StandinCountersFn = void (*)(uint64_t*, uint64_t*);
using StandinResetCountersFn = void (*)();
using StandinMoreCountersFn = void (*)(uint64_t*, uint64_t*);
using StandinDropOnFn = void (*)(const char*, uint64_t, int);
using StandinNationalColumnsFn = void (*)(const char*);
using StandinColumnTypesFn = void (*)(const char*);
