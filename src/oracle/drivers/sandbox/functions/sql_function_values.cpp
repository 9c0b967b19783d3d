#include "oracle/drivers/sandbox/functions/sql_function_values.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>

#include "oracle/drivers/sandbox/functions/oracle_format.h"
#include "oracle/drivers/sandbox/session_context.h"

namespace tvx::oracle::sandbox {

std::string_view textOf(sqlite3_value* v)
{
    const unsigned char* t = sqlite3_value_text(v);
    return t ? std::string_view(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_value_bytes(v)))
             : std::string_view();
}

bool isNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

void resultText(sqlite3_context* c, const std::string& s)
{
    if (s.empty()) sqlite3_result_null(c);  // Oracle: the empty string is NULL
    else sqlite3_result_text(c, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void resultNumber(sqlite3_context* c, double v)
{
    if (v == std::floor(v) && std::fabs(v) < 9e15) sqlite3_result_int64(c, static_cast<sqlite3_int64>(v));
    else sqlite3_result_double(c, v);
}

void resultError(sqlite3_context* c, int code, std::string_view text)
{
    char head[16];
    std::snprintf(head, sizeof head, "ORA-%05d: ", code);
    std::string m = head + std::string(text);
    sqlite3_result_error(c, m.c_str(), static_cast<int>(m.size()));
}

bool sessionDateArg(sqlite3_context* c, sqlite3_value* v, DateTime& out)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT) {
        resultError(c, 932, "inconsistent datatypes: expected DATE got NUMBER");
        return false;
    }
    std::string_view text = textOf(v);
    if (auto d = parseIsoDate(text)) {
        out = *d;
        return true;
    }
    try {
        out = parseDate(text, static_cast<SessionContext*>(sqlite3_user_data(c))->nlsDateFormat);
        return true;
    } catch (const FormatError& e) {
        resultError(c, e.code, e.message);
        return false;
    }
}

}  // namespace tvx::oracle::sandbox
