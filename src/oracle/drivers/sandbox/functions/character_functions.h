// Character and number functions of Oracle's SQL that SQLite lacks or answers only for ASCII:
// UPPER / LOWER / INITCAP (and NLS_ forms) for every alphabet, ASCII, REVERSE, LENGTHB, UNISTR,
// ASCIISTR, TO_CLOB, ROWIDTOCHAR, CHARTOROWID, BITAND, BIN_TO_NUM, NANVL, REMAINDER, WIDTH_BUCKET, ORA_HASH, SYS_GUID,
// DBTIMEZONE.
#pragma once

struct sqlite3;

namespace tvx::oracle::sandbox {

void registerCharacterFunctions(sqlite3* db);

}  // namespace tvx::oracle::sandbox
