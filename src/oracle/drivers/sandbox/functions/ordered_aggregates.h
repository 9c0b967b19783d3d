// SBX_WG_name(x, key, desc): PERCENTILE_CONT, PERCENTILE_DISC and the hypothetical RANK,
// DENSE_RANK, CUME_DIST, PERCENT_RANK of x among the group's keys. SBX_KEEP_name(value, key,
// desc, last): MIN, MAX, SUM, AVG or COUNT of the values whose key ranks first (or last).
// Both are window functions too.
#pragma once

struct sqlite3;

namespace tvx::oracle::sandbox {

void registerOrderedAggregates(sqlite3* db);

}  // namespace tvx::oracle::sandbox
