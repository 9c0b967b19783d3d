// Intervals travel as the text Oracle shows for them, whose bytes do not sort as their values
// ("-02 ..." after "+01 ...", "+100 ..." before "+99 ..."). Interval columns and expressions
// compare through this collation, which orders two intervals of one kind by their value and any
// other text by its bytes.
#pragma once

#include <string_view>

struct sqlite3;

namespace tvx::oracle::sandbox {

inline constexpr const char* kIntervalCollation = "SBX_INTERVAL";

// Negative, zero or positive as a sorts before, with or after b.
int compareIntervalTexts(std::string_view a, std::string_view b);

void registerIntervalCollation(sqlite3* db);

}  // namespace tvx::oracle::sandbox
