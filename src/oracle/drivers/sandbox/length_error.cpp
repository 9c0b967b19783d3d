#include "oracle/drivers/sandbox/length_error.h"

#include <sqlite3.h>

#include "oracle/drivers/sandbox/catalog/constraint_catalog.h"
#include "oracle/drivers/sandbox/statement_probe.h"

namespace tvx::oracle::sandbox {
namespace {

// "OWNER"."TABLE"."COLUMN" and N of "... column "O"."T"."C" (maximum: N)".
bool parseTarget(const std::string& message, std::string& target, std::string parts[3], std::string& maximum)
{
    size_t at = message.find("column \"");
    size_t max = message.rfind(" (maximum: ");
    if (at == std::string::npos || max == std::string::npos || max < at) return false;
    target = message.substr(at + 7, max - at - 7);
    maximum = message.substr(max + 11, message.size() - max - 12);
    size_t pos = 0;
    for (int k = 0; k < 3; ++k) {
        if (pos >= target.size() || target[pos] != '"') return false;
        size_t close = target.find('"', pos + 1);
        while (close != std::string::npos && close + 1 < target.size() && target[close + 1] == '"') close = target.find('"', close + 2);
        if (close == std::string::npos) return false;
        for (size_t i = pos + 1; i < close; ++i) {
            parts[k] += target[i];
            if (target[i] == '"') ++i;
        }
        pos = close + 2;  // past the quote and the dot
    }
    return true;
}

}  // namespace

OracleError measuredLengthError(sqlite3* db, sqlite3_stmt* st, const OracleError& e)
{
    std::string target, parts[3], maximum;
    if (e.code() != 12899 || !st || sqlite3_stmt_readonly(st) || !parseTarget(e.message(), target, parts, maximum)) return e;
    long long actual = -1;
    probeStatement(db, st, "ignore_check_constraints", [&] {
        std::string column = quoteSqlName(parts[2]);
        std::string q = "SELECT length(" + column + ") FROM " + quoteSqlName(parts[0]) + "." + quoteSqlName(parts[1]) +
                        " WHERE length(" + column + ") > " + maximum + " ORDER BY rowid LIMIT 1";
        sqlite3_stmt* find = nullptr;
        if (sqlite3_prepare_v2(db, q.c_str(), -1, &find, nullptr) == SQLITE_OK && sqlite3_step(find) == SQLITE_ROW)
            actual = sqlite3_column_int64(find, 0);
        sqlite3_finalize(find);
    });
    if (actual < 0) return e;
    return OracleError::ora(12899, "value too large for column " + target + " (actual: " + std::to_string(actual) +
                                       ", maximum: " + maximum + ")", 0);
}

}  // namespace tvx::oracle::sandbox
