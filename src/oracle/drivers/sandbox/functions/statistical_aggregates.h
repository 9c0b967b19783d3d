// The statistical aggregates: MEDIAN, VARIANCE, STDDEV and their _SAMP / _POP forms, STATS_MODE,
// CORR, COVAR_POP / COVAR_SAMP and the REGR_ family. Each works as an aggregate and over a window.
#pragma once

struct sqlite3;

namespace tvx::oracle::sandbox {

void registerStatisticalAggregates(sqlite3* db);

}  // namespace tvx::oracle::sandbox
