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
}

using StandinUseDriverFn = void (*)(const std::shared_ptr<tvx::oracle::Driver>*);
using StandinCountersFn = void (*)(uint64_t*, uint64_t*);
using StandinResetCountersFn = void (*)();
