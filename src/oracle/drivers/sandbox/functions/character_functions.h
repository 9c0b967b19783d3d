// Character and number functions of Oracle's SQL that SQLite lacks or answers only for ASCII:
// UPPER / LOWER / INITCAP (and NLS_ forms) for every alphabet, ASCII, REVERSE, LENGTHB, UNISTR,
// ASCIISTR, TO_CLOB, BITAND, NANVL, REMAINDER, WIDTH_BUCKET, ORA_HASH, SYS_GUID, DBTIMEZONE,
// SESSIONTIMEZONE; and the aggregates MEDIAN, STDDEV, VARIANCE with their _POP / _SAMP forms.
#pragma once

struct sqlite3;

namespace tvx::oracle::sandbox {

void registerCharacterFunctions(sqlite3* db);

}  // namespace tvx::oracle::sandbox
