// SBX_WG_name(x1..xn, k1..kn, desc): PERCENTILE_CONT, PERCENTILE_DISC and the hypothetical RANK,
// DENSE_RANK, CUME_DIST, PERCENT_RANK of the row (x1..xn) among the group's keys.
// SBX_KEEP_name(value, k1..kn, desc, last): MIN, MAX, SUM, AVG or COUNT of the values whose keys
// rank first (or last). `desc` has bit i set for a DESC key i.
// Both are window functions too.
#pragma once

struct sqlite3;

namespace tvx::oracle::sandbox {

void registerOrderedAggregates(sqlite3* db);

}  // namespace tvx::oracle::sandbox
