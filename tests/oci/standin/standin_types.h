// Defines and cells of the column types standin_types.cpp describes.
#pragma once

#include "standin_handles.h"

namespace standin {

// Whether the client accepts this define for the column's type (ORA-00932 otherwise).
bool defineFits(const DefineH& d, const ColumnInfo& column);
// Writes row `r` of an object, nested cursor or BOOLEAN define.
bool writeSpecialCell(DefineH& d, size_t r, std::string_view text, bool null, EnvH* env);
inline bool isSpecialDefine(ub2 dty) { return dty == kSqltNty || dty == kSqltRset || dty == kSqltBoolean; }

}  // namespace standin
