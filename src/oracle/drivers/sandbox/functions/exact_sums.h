// SUM and AVG that add NUMBER values as Oracle does: integers exactly, fractions with a
// compensated sum, so money adds up to the figure a decimal sum gives (SQLite's own SUM lets the
// rounding error of each addition pile up: 299889.620000001).
#pragma once

struct sqlite3;

namespace tvx::oracle::sandbox {

void registerExactSums(sqlite3* db);

}  // namespace tvx::oracle::sandbox
