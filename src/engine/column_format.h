// What COLUMN sets for one column name: how its values and heading print.
#pragma once

#include <string>
#include <vector>

namespace tvx {

struct ColumnFormat {
    std::string column;    // upper-case, or as written between double quotes
    std::string format;    // a model as typed upper-cased: A20, 999.99, 9,999, $99, 0999
    bool hasHeading = false;
    std::string heading;   // "|" breaks it into lines
    bool noPrint = false;
    bool hasNull = false;
    std::string nullText;
    enum class Justify { Default, Left, Center, Right } justify = Justify::Default;
    bool truncated = false;  // TRUNCATED: long values are cut instead of wrapped
    bool wrapped = false;    // WRAPPED or WORD_WRAPPED
    bool wordWrapped = false;  // WORD_WRAPPED: long values break between words
    std::string oldValue;    // OLD_VALUE variable: the column's value in the first row printed
};

// The settings of a column, looked up ignoring letter case; null when it has none.
const ColumnFormat* FindColumnFormat(const std::vector<ColumnFormat>& formats, std::string_view column);
ColumnFormat* FindColumnFormat(std::vector<ColumnFormat>& formats, std::string_view column);

}  // namespace tvx
