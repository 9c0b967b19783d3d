// SBX_FIRST_NN(x [, n]) and SBX_LAST_NN(x [, n]): the n-th value that is not NULL from the start
// (or the end) of the window frame, for IGNORE NULLS; SBX_NTH_LAST(x, n): the n-th value from the
// end, NULLs counted.
#pragma once

struct sqlite3;

namespace tvx::oracle::sandbox {

void registerNullSkippingWindows(sqlite3* db);

}  // namespace tvx::oracle::sandbox
