// Reading the text forms of numbers and dates in a result back into values, for the chart and
// the spreadsheet export.
#pragma once

#include <optional>
#include <string_view>

namespace tvx {

// "12", "-3.5", ".5", "1E+10"; nothing else (a decimal comma, blanks, text).
std::optional<double> NumberValue(std::string_view text);

struct DateValue {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
    bool hasTime = false;
};

// The date forms a session shows: DD.MM.RR, DD.MM.YYYY, DD-MON-RR, DD-MON-YYYY, YYYY-MM-DD, each
// optionally followed by HH24:MI:SS. Two-digit years: 00 to 49 are 20xx, 50 to 99 are 19xx.
std::optional<DateValue> DateValueOf(std::string_view text);

}  // namespace tvx
