// The arguments and results of the SQL functions the sandbox adds to SQLite, read and set the
// Oracle way: text as it stands, '' as NULL, errors as "ORA-nnnnn: text".
#pragma once

#include <string>
#include <string_view>

struct sqlite3_context;
struct sqlite3_value;

namespace tvx::oracle::sandbox {

std::string_view textOf(sqlite3_value* v);
bool isNull(sqlite3_value* v);
void resultText(sqlite3_context* c, const std::string& s);  // '' is NULL
void resultNumber(sqlite3_context* c, double v);            // whole values as integers
void resultError(sqlite3_context* c, int code, std::string_view text);

struct DateTime;
// A DATE argument: the stored form as it is, other text read with the session's NLS_DATE_FORMAT
// as Oracle converts it implicitly; false, with the error set (ORA-01858, ORA-01861 ...), when
// it is none. The function must have been registered with the session as its user data.
bool sessionDateArg(sqlite3_context* c, sqlite3_value* v, DateTime& out);

}  // namespace tvx::oracle::sandbox
