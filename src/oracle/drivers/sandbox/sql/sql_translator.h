// Rewrites Oracle SQL into SQLite SQL: dual, SYSDATE, sequences, ROWNUM limits, || with Oracle's
// NULL rules, column labels as Oracle gives them, dictionary view names. Every emitted piece
// remembers where it came from, so an error position in the result maps back to the text as
// the user wrote it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "oracle/drivers/sandbox/sql/sql_lexer.h"

namespace tvx::oracle::sandbox {

// Session tables filled just before a statement that reads them runs.
enum DynamicTable : unsigned {
    dynParameter = 1u << 0,
    dynSga = 1u << 1,
    dynMyStat = 1u << 2,
    dynSesStat = 1u << 3,
    dynStatName = 1u << 4,
    dynXplan = 1u << 5,
    dynSession = 1u << 6,
};

struct OffsetMark {
    size_t out;  // byte offset in the translated text
    size_t in;   // byte offset in the original text
};

struct Translation {
    std::string sql;
    std::vector<OffsetMark> marks;
    bool identity = false;  // the text runs as written: offsets are the same
    bool steps = false;     // several SQLite statements separated by " ; " that run as one (MERGE ...)
    unsigned dynamicTables = 0;
    std::string xplanStatementId;  // dbms_xplan.display(table, statement_id)
    bool hasXplanStatementId = false;
    std::vector<bool> textColumns;  // outer select items that are surely text (TO_CHAR ...), by position

    // The original byte offset for a byte offset of the translated text.
    size_t originalOffset(size_t outOffset) const;
};

// Raised for Oracle syntax the sandbox cannot run, or cannot run faithfully.
struct TranslationError {
    int code;
    std::string message;
    size_t offset;  // byte offset in the original text
};

// What a synonym stands for, its chain of synonyms followed.
struct SynonymTarget {
    std::string owner, object;
    bool isPublic = false;  // an object of the user's own of that name comes first
    bool looping = false;   // the chain comes back on itself (ORA-01775)
    bool operator==(const SynonymTarget&) const = default;
};
// By name: "NAME" for the user's own and the public synonyms, "OWNER.NAME" for any private one.
using SynonymMap = std::map<std::string, SynonymTarget>;

// The declared type of owner.table's column ("DATE", "NUMBER(6)", "CHAR(2)"), empty when there is
// no such table or column.
using ColumnTypeLookup = std::function<std::string(const std::string& owner, const std::string& table, const std::string& column)>;

// The columns of owner.table in their order, none when there is no such table.
using TableColumnLookup = std::function<std::vector<std::string>(const std::string& owner, const std::string& table)>;

struct TranslateOptions {
    std::string currentUser;  // owner of unqualified sequences
    bool labelColumns = true; // add Oracle-style labels to expressions of the outer select list
    // CREATE TABLE/VIEW/INDEX: the token of an unqualified object name, qualified with the
    // current user's schema (SQLite would create it in the catalog otherwise).
    size_t qualifyToken = static_cast<size_t>(-1);
    // TABLE(f(args)): the table-valued function that gives the rows of the stored function f
    // (dotted as written); empty when f is none
    std::function<std::string(const std::string&)> tableFunction;
    const SynonymMap* synonyms = nullptr;                        // none when null or empty
    std::function<bool(const std::string& name)> ownObject;     // the user has a table or view of this name
    ColumnTypeLookup columnType;  // none: text literals are compared as they stand
    TableColumnLookup tableColumns;  // for PIVOT over a table
    std::function<bool(const std::string& type)> objectType;  // a declared type names an object type
    // an object type's attribute names in order; none when the name is no object type
    std::function<std::vector<std::string>(const std::string& type)> objectAttributes;
};

// Names of the CHECK constraints that stand for Oracle's column type checks: the first alone,
// the second followed by the quoted column ("OWNER"."TABLE"."COLUMN"), a blank and the length.
inline constexpr const char* kNumberCheck = "ORA-01722";
inline constexpr const char* kLengthCheck = "ORA-12899 ";
// A primary key column's NOT NULL, followed by the quoted column ("OWNER"."TABLE"."COLUMN").
inline constexpr const char* kNotNullCheck = "ORA-01400 ";
// NUMBER(p, s): the digits before the decimal point.
inline constexpr const char* kPrecisionCheck = "ORA-01438";

// After a collection type's name in TABLE(alias.column)'s call: the rows are the elements of
// the one argument, a row's collection.
inline constexpr const char* kColumnRows = " COLUMN";

// Translates tokens [first, last) of `text`. Throws TranslationError.
Translation translateSql(const std::string& text, const std::vector<Token>& tokens, size_t first, size_t last,
                         const TranslateOptions& options);

// Known names of dictionary and dynamic views, e.g. "V$MYSTAT" for "SYS.V_$MYSTAT".
std::string dynamicViewName(const std::string& upperName);

}  // namespace tvx::oracle::sandbox
