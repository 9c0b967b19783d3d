// The statistics and plan a statement caused, reported after it in the manner of SET AUTOTRACE.
// Statistics are read through a second session so reading them adds nothing to what is measured.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oracle/query.h"
#include "oracle/session.h"

namespace tvx {

class TVxOracleScript;

class AutoTraceSession {
public:
    // Logs a second session on with the logon properties of `main`. Throws on failure.
    explicit AutoTraceSession(const oracle::Session& main);
    ~AutoTraceSession();

    // Before the statement: the SID of the engine's session and the ten statistic values.
    void TakeSnapshot(TVxOracleScript& engine);
    // The statistics after the statement minus the snapshot, one line per statistic.
    std::string StatisticsDifference();

    static const char* const kStatisticsQuery;

private:
    void QueryStatistics();

    oracle::Session session_;
    oracle::Query query_;
    std::string sid_;
    std::vector<int64_t> snapshot_;
};

// Writes the plan section (data kinds with atExplain) and the statistics section of the
// command that has just run.
void WriteAutoTraceReport(TVxOracleScript& engine, bool statistics, bool plan);

}  // namespace tvx
