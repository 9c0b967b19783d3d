// The date and timestamp formats that follow from an NLS territory, as Oracle sets them when
// ALTER SESSION SET NLS_TERRITORY names one.
#pragma once

#include <optional>
#include <string>

namespace tvx::oracle::sandbox {

struct TerritoryFormats {
    std::string territory;  // as Oracle names it: "AMERICA", "UNITED KINGDOM"
    std::string dateFormat;
    std::string timestampFormat;
};

// None for a territory the sandbox does not know (ORA-12705 for the caller).
std::optional<TerritoryFormats> territoryFormats(const std::string& territory);

}  // namespace tvx::oracle::sandbox
