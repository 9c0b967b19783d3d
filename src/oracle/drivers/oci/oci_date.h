// The 7-byte DATE external type of the OCI guide (century+100, year+100, month, day, hour+1,
// minute+1, second+1) and the access layer's "YYYY-MM-DD HH:MM:SS".
#pragma once

#include <cstdio>
#include <string>

#include "oracle/oracle_error.h"

namespace tvx::oracle::oci {

inline void encodeOracleDate(const std::string& iso, unsigned char out[7])
{
    int y = 1, mo = 1, d = 1, h = 0, mi = 0, s = 0;
    if (std::sscanf(iso.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) < 3)
        throw OracleError::ora(1861, "literal does not match format string");
    out[0] = static_cast<unsigned char>(y / 100 + 100);
    out[1] = static_cast<unsigned char>(y % 100 + 100);
    out[2] = static_cast<unsigned char>(mo);
    out[3] = static_cast<unsigned char>(d);
    out[4] = static_cast<unsigned char>(h + 1);
    out[5] = static_cast<unsigned char>(mi + 1);
    out[6] = static_cast<unsigned char>(s + 1);
}

inline std::string decodeOracleDate(const unsigned char in[7])
{
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", (in[0] - 100) * 100 + (in[1] - 100), in[2],
                  in[3], in[4] - 1, in[5] - 1, in[6] - 1);
    return text;
}

}  // namespace tvx::oracle::oci
