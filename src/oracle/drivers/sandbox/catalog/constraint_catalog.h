// Named constraints as Oracle keeps them: what each one is, its columns and its state. SQLite
// knows the rules themselves; this catalog gives them their Oracle names (in errors and in the
// dictionary) and remembers the ones that are disabled.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "oracle/drivers/sandbox/sql/sql_lexer.h"

struct sqlite3;

namespace tvx::oracle::sandbox {

struct ConstraintDef {
    std::string name;  // empty until the system names it
    char type = 0;     // 'P' primary key, 'U' unique, 'R' foreign key, 'C' check (NOT NULL too)
    std::vector<std::string> columns;
    std::string condition;  // CHECK: the condition as written
    std::string refTable;
    std::vector<std::string> refColumns;  // empty: the referenced table's primary key
    std::string deleteRule = "NO ACTION";
    bool enabled = true;
    bool generated = false;
    std::string deferral;  // DEFERRABLE: "IMMEDIATE" or "DEFERRED" as it starts; empty when not deferrable
};

// Reads one constraint clause starting at `i` ([CONSTRAINT name] PRIMARY KEY | UNIQUE | CHECK |
// FOREIGN KEY | REFERENCES | NOT NULL ...), with `column` the column of an inline one. Moves `i`
// past the clause and its state words (ENABLE, DISABLE, USING INDEX ...). Empty when the tokens
// at `i` are no constraint. `text` is the statement, for the CHECK condition as written.
std::optional<ConstraintDef> parseConstraint(const std::string& text, const std::vector<Token>& toks, size_t& i,
                                             const std::string& column);

// The constraints of the column list of CREATE TABLE between the parentheses at `open`/`close`.
std::vector<ConstraintDef> constraintsOfCreate(const std::string& text, const std::vector<Token>& toks, size_t open,
                                               size_t close);

// The catalog tables, created in the main database when missing.
void createConstraintCatalog(sqlite3* db);
// USER_/ALL_/DBA_CONSTRAINTS and _CONS_COLUMNS over the catalog.
std::vector<std::pair<std::string, std::string>> constraintViews();

// Stores `c` of table owner.table, naming it SYS_Cnnnnnnn when unnamed. ORA-02264 when the name
// is taken.
void recordConstraint(sqlite3* db, const std::string& owner, const std::string& table, ConstraintDef& c);
std::optional<ConstraintDef> findConstraint(sqlite3* db, const std::string& owner, const std::string& name,
                                            std::string* table = nullptr);
std::vector<ConstraintDef> constraintsOf(sqlite3* db, const std::string& owner, const std::string& table);
// Constraints of other tables whose foreign keys reference owner.table.
std::vector<std::pair<std::string, ConstraintDef>> referencesTo(sqlite3* db, const std::string& owner,
                                                                const std::string& table);
void setConstraintState(sqlite3* db, const std::string& owner, const std::string& name, bool enabled);
void renameConstraint(sqlite3* db, const std::string& owner, const std::string& from, const std::string& to);
// The index that enforces a primary key or unique constraint, and whether the constraint made it.
void setConstraintIndex(sqlite3* db, const std::string& owner, const std::string& name, const std::string& index, bool own);
std::pair<std::string, bool> constraintIndex(sqlite3* db, const std::string& owner, const std::string& name);
void forgetConstraint(sqlite3* db, const std::string& owner, const std::string& name);
void forgetTableConstraints(sqlite3* db, const std::string& owner, const std::string& table);

// The name of the primary key or unique constraint of owner.table over exactly `columns`, else
// of a unique index over them; empty when there is none.
std::string uniqueKeyName(sqlite3* db, const std::string& owner, const std::string& table,
                          const std::vector<std::string>& columns);

std::string quoteSqlName(const std::string& s);
std::string quoteSqlText(const std::string& s);

}  // namespace tvx::oracle::sandbox
