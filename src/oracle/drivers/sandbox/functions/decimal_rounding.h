// NUMBER values are kept as SQLite doubles, which hold 15 significant decimal digits exactly.
// A value's decimal form is its 15-digit text, so 1.005 rounds to 1.01 and 0.1 * 3 keeps as 0.3,
// the way Oracle's decimal NUMBER does, instead of following the binary fraction below them.
#pragma once

#include <string>

namespace tvx::oracle::sandbox {

// ROUND (or TRUNC) of v to `scale` digits after the point (negative: before it), on v's
// 15-digit decimal form, half away from zero.
double roundDecimal(double v, long scale, bool truncate);

// v to 15 significant digits: the result of NUMBER arithmetic without the binary remainder.
double decimalDigits(double v);

// Plain SQL (the file stays writable by other SQLite programs) over a REAL expression: its
// 15-digit decimal form, and that form rounded to `scale` half away from zero.
std::string decimalFormSql(const std::string& expr);
std::string roundedDecimalSql(const std::string& expr, long scale);

}  // namespace tvx::oracle::sandbox
