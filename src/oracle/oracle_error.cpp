#include "oracle/oracle_error.h"

#include <cstdio>

namespace tvx::oracle {

OracleError OracleError::ora(int code, const std::string& text, int offset)
{
    char head[16];
    std::snprintf(head, sizeof head, "ORA-%05d: ", code);
    return OracleError(code, head + text, offset);
}

}  // namespace tvx::oracle
