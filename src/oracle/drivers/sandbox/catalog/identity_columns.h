// Identity columns: GENERATED [ALWAYS | BY DEFAULT [ON NULL]] AS IDENTITY [(options)]. Each one
// draws from a sequence of its own, kept with the other sequences and named for its column.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "oracle/drivers/sandbox/sql/sql_lexer.h"

struct sqlite3;

namespace tvx::oracle::sandbox {

struct IdentitySpec {
    bool always = false;
    bool onNull = false;
    long long start = 1;
    long long increment = 1;
    bool startAtLimit = false;  // START WITH LIMIT VALUE: past the highest value in the column
};

std::string identitySequenceName(const std::string& table, const std::string& column);

// SBX_IDENTITY_DRAWN(v) around a GENERATED ALWAYS column's default and SBX_IDENTITY_ISSUED(v)
// in its BEFORE INSERT trigger tell a drawn value from one the statement gave (ORA-32795).
void registerIdentityFunctions(sqlite3* db);

// Reads GENERATED ... AS IDENTITY [(...)] at `i` (on GENERATED), moving `i` past it; empty when
// the tokens there are something else (a virtual column's GENERATED ALWAYS AS (expr)).
// `upper` tells how words are spelt: the lexer's tokens are upper-cased already.
std::optional<IdentitySpec> parseIdentity(const std::vector<Token>& toks, size_t& i);

// After CREATE TABLE: the sequences of its identity columns, and for ON NULL the trigger that
// fills an explicit NULL.
void createIdentities(sqlite3* db, const std::string& owner, const std::string& table, const std::vector<Token>& toks,
                      size_t open, size_t close);
// ALTER TABLE ... MODIFY column GENERATED ... AS IDENTITY (START WITH ...): restarts its sequence.
void restartIdentity(sqlite3* db, const std::string& owner, const std::string& table, const std::string& column,
                     const IdentitySpec& spec);
bool isOnNullIdentity(sqlite3* db, const std::string& owner, const std::string& table, const std::string& column);
void dropIdentities(sqlite3* db, const std::string& owner, const std::string& table);

}  // namespace tvx::oracle::sandbox
