// SQL*Plus number models of COLUMN ... FORMAT and SET NUMFORMAT: 9 (a digit), 0 (a digit kept
// when zero), "," (a group separator), "." (the decimal point), a leading "$". A value that does
// not fit prints as "#" over the whole width.
#pragma once

#include <string>
#include <string_view>

namespace tvx {

// Whether a model is a number model (not An, not empty).
bool IsNumberModel(std::string_view model);
// The printed width of values under a model (a place for the sign included).
int NumberModelWidth(std::string_view model);
// The number written as text (as the server gives it) under the model, right-aligned in its width.
std::string FormatNumber(std::string_view number, std::string_view model);
// The width of an An model; 0 when it is not one.
int CharModelWidth(std::string_view model);

}  // namespace tvx
