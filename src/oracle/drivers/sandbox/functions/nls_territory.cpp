#include "oracle/drivers/sandbox/functions/nls_territory.h"

#include <cctype>
#include <iterator>

namespace tvx::oracle::sandbox {

std::optional<TerritoryFormats> territoryFormats(const std::string& territory)
{
    static const TerritoryFormats known[] = {
        {"AMERICA", "DD-MON-RR", "DD-MON-RR HH.MI.SSXFF AM"},
        {"UNITED KINGDOM", "DD-MON-RR", "DD-MON-RR HH24.MI.SSXFF"},
        {"RUSSIA", "DD.MM.RR", "DD.MM.RR HH24:MI:SSXFF"},
        {"GERMANY", "DD.MM.RR", "DD.MM.RR HH24:MI:SSXFF"},
        {"FRANCE", "DD/MM/RR", "DD/MM/RR HH24:MI:SSXFF"},
        {"JAPAN", "RR-MM-DD", "RR-MM-DD HH24:MI:SSXFF"},
    };
    std::string upper;
    for (char c : territory) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& t : known)
        if (t.territory == upper) return t;
    return std::nullopt;
}

}  // namespace tvx::oracle::sandbox
