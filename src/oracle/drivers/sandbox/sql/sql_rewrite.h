// The tokens the translator rewrites, shared by the rewrites that live in files of their own:
// each Oracle construct is one function over this list.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "oracle/drivers/sandbox/sql/sql_lexer.h"
#include "oracle/drivers/sandbox/sql/sql_translator.h"

namespace tvx::oracle::sandbox {

struct WTok {
    TokenKind kind;
    std::string key;  // upper-cased word or symbol text; empty for literals
    std::string out;  // the SQLite text
    size_t origin;    // byte offset in the original text
    size_t originEnd;
};

// Helpers over a token list being rewritten.
class Rewrite {
public:
    explicit Rewrite(std::vector<WTok>& toks) : toks(toks) {}

    bool isWord(size_t i, const char* w) const { return i < toks.size() && toks[i].kind == TokenKind::Word && toks[i].key == w; }
    bool isSym(size_t i, const char* s) const { return i < toks.size() && toks[i].kind == TokenKind::Symbol && toks[i].key == s; }
    bool isName(size_t i) const
    {
        return i < toks.size() && (toks[i].kind == TokenKind::Word || toks[i].kind == TokenKind::QuotedName);
    }
    // A name as Oracle keeps it: upper-cased unless it was quoted.
    std::string nameAt(size_t i) const
    {
        return toks[i].kind == TokenKind::QuotedName ? toks[i].out.substr(1, toks[i].out.size() - 2) : toks[i].key;
    }
    // The SQLite text of tokens [b, e), blank-separated.
    std::string text(size_t b, size_t e) const;
    // Index of the parenthesis matching the one at i, or toks.size().
    size_t closeParen(size_t i) const;
    // Index of the ( matching the ) at i, or 0.
    size_t openParen(size_t i) const;
    // Replaces tokens [b, e) by one token with SQLite text `out`, placed where token b stood;
    // later rewrites see it as the word `key`.
    void replaceWith(size_t b, size_t e, const std::string& out, const std::string& key = "");

    std::vector<WTok>& toks;
};

// 'text' and "name" quoted for SQLite.
std::string quoteLiteral(const std::string& s);
std::string quoteName(const std::string& s);

// Words SQLite reserves that Oracle takes as names; the sandbox never writes them as keywords
// itself except LIMIT, which it adds as a token of its own.
const std::set<std::string>& sqliteOnlyKeywords();

// Pseudo-columns that SQLite needs as calls: SYSDATE, USER ...
const std::set<std::string>& pseudoFunctions();

// A construct the sandbox refuses: `first` followed by `second` (a word, "(" or "'", a text literal).
struct UnsupportedConstruct {
    const char* first;
    const char* second;
    const char* construct;
};
const std::vector<UnsupportedConstruct>& unsupportedConstructs();
// ORA-03001 naming the first of them the statement holds.
void checkUnsupported(Rewrite& r);
// A condition in a select list (ORA-00923) or among a call's arguments there (ORA-00907).
void checkSelectConditions(Rewrite& r);
// FROM a PARTITION BY (k) RIGHT | LEFT | FULL OUTER JOIN b: ORA-03001.
void checkPartitionedOuterJoins(Rewrite& r);

// The outer select list's expressions get the label Oracle gives them; `textColumns` tells, by
// position, the items that surely give text (none when the list has a *).
void labelSelectList(Rewrite& r, const std::string& text, std::vector<bool>& textColumns);

// SYS.DBA_SOURCE, PUBLIC.X, V_$MYSTAT, GV$SESSION: the session's views, noted in out.dynamicTables;
// TABLE(DBMS_XPLAN.DISPLAY(...)): the plan's rows, its statement id in out.
void rewriteDictionaryNames(Rewrite& r, const std::string& text, Translation& out);

// TABLE(f(args)) of a stored function and TABLE(alias.column) of a nested table column.
void rewriteTableFunctions(Rewrite& r, const TranslateOptions& options);

// DUAL; SYSDATE and the other pseudo-columns as calls; MINUS as EXCEPT; DATE '...' and
// TIMESTAMP '...' as SQLite's text; seq.NEXTVAL as SBX_NEXTVAL('OWNER', 'SEQ'); (10 CHAR) as (10).
void rewriteDual(Rewrite& r);
void rewritePseudoColumns(Rewrite& r);
void rewriteMinus(Rewrite& r);
void rewriteDateLiterals(Rewrite& r);
void rewriteSequences(Rewrite& r, const std::string& currentUser);
void rewriteLengthSemantics(Rewrite& r);
// value AT TIME ZONE zone, value AT LOCAL: SBX_AT_TIME_ZONE(value, zone).
void rewriteAtTimeZone(Rewrite& r);
// Zoned literals and the calls that make times with zones compare by their instants.
void collateZonedValues(Rewrite& r);
// TIMESTAMP(n) WITH [LOCAL] TIME ZONE as TIMESTAMP WITH [LOCAL] TIME ZONE(n).
void rewriteTimeZoneTypes(Rewrite& r);

// CREATE TABLE's storage clauses go, ALTER TABLE ADD (c type) loses its parentheses; a new
// table's columns get the checks of their types (addColumnChecks).
void rewriteTableClauses(Rewrite& r, const std::string& text, const std::string& currentUser);
void addColumnChecks(Rewrite& r, const std::string& currentUser);

// The unqualified name of the object a CREATE makes, at token `name`: in the user's schema, or
// in the schema of the table a CREATE INDEX is on.
void qualifyObjectName(Rewrite& r, size_t name, const std::string& currentUser);

// UPDATE, DELETE and INSERT ... SELECT call SBX_GO() once per row, which fails when the user
// breaks the statement off.
void addCancelCheck(Rewrite& r);

// ROWNUM in a select list or as ROWNUM < | <= | = | > n in a WHERE clause: a row number, a
// LIMIT or a condition of all rows or none. FOR UPDATE goes; DELETE t becomes DELETE FROM t.
void rewriteRownum(Rewrite& r);
void rewriteForUpdate(Rewrite& r);
void rewriteDeleteWithoutFrom(Rewrite& r);

// Binary /, + and -, * and || as calls of the sandbox's functions (SBX_DIV, SBX_PLUS, SBX_MINUS,
// SBX_MUL, SBX_CONCAT), which compute as Oracle does; in this order, each taking whole operands.
void rewriteUnaryMinus(Rewrite& r);
void rewriteDivision(Rewrite& r);
void rewriteAddition(Rewrite& r);
void rewriteMultiplication(Rewrite& r);
void rewriteConcatenation(Rewrite& r);
// The results of the arithmetic calls where values are sorted or grouped: compared as intervals
// when they are some.
void collateArithmetic(Rewrite& r);
// CASE, NVL, DECODE, COALESCE, GREATEST, LEAST ... where sorted, grouped or compared with a value
// that is no column: compared as intervals when they give some.
void collateChoices(Rewrite& r);

// CREATE TABLE: a column GENERATED ... AS IDENTITY takes its values from a sequence of its own
// (identitySequenceName), made when the table is.
void rewriteIdentityColumns(Rewrite& r, const std::string& owner);

// CREATE VIEW options (FORCE, WITH READ ONLY, WITH CHECK OPTION) and DROP TABLE ... CASCADE
// CONSTRAINTS / PURGE: what SQLite has no words for.
void rewriteDdlOptions(Rewrite& r);

// SELECT ... FETCH FIRST n ROWS ONLY / OFFSET n ROWS: SQLite's LIMIT and OFFSET.
void rewriteRowLimiting(Rewrite& r);

// LISTAGG(value, separator) [ON OVERFLOW ...] WITHIN GROUP (ORDER BY key): SBX_LISTAGG.
void rewriteListagg(Rewrite& r);

// COLLECT(value [ORDER BY keys]) and CAST(COLLECT(...) AS type): SBX_COLLECT, an aggregate.
void rewriteCollect(Rewrite& r);

// alias.column.attribute, alias.column.method(args), call(args).attribute and UPDATE t a SET
// a.column.attribute = v: objects, which SQLite holds as BLOBs, read and changed by functions.
void rewriteObjectAccess(Rewrite& r);

// TREAT(x AS [REF] type) and x IS [NOT] OF [TYPE] ([ONLY] type, ...): SBX_TREAT(x, 'TYPE') and
// SBX_IS_OF(x, negated, 'TYPE' | 'ONLY TYPE', ...), which ask the instance's own type.
void rewriteObjectTypes(Rewrite& r);

// NEW t(...): the constructor t(...). INSERT INTO object_table VALUES (t(a, b)): the instance's
// attributes, which are the object table's columns, as the row's values.
void rewriteObjectInstances(Rewrite& r, const TranslateOptions& options);

// A column of an object type in ORDER BY, GROUP BY or a comparison: SBX_OBJ_KEY(column, ordering)
// COLLATE SBX_OBJECT, which sorts and compares instances by their type's MAP or ORDER method.
void rewriteObjectOrder(Rewrite& r, const TranslateOptions& options);

// Nested tables in SQL: a MULTISET UNION | INTERSECT | EXCEPT [ALL | DISTINCT] b, x [NOT] MEMBER
// [OF] c, a [NOT] SUBMULTISET [OF] b, c IS [NOT] A SET, c IS [NOT] EMPTY and SET(c): calls of
// functions that run the engine's collection operations.
void rewriteMultisets(Rewrite& r);

// CURSOR(subquery) as an argument: SBX_CURSOR('the query'), opened by the function it is passed to.
void rewriteCursorExpressions(Rewrite& r, const std::string& text);

// UPDATE t alias SET alias.col = ... and DELETE [FROM] t alias: SQLite wants AS and bare columns.
void rewriteDmlAlias(Rewrite& r);

// expr IS [NOT] JSON: SQLite's json_valid.
void rewriteJsonConditions(Rewrite& r);

// ORDER BY: Oracle sorts NULL last ascending and first descending, unless NULLS FIRST/LAST says.
void rewriteNullOrdering(Rewrite& r);

// pkg.f(x), owner.f(x), owner.pkg.f(x): one SQLite function named "PKG.F" each (a stored PL/SQL
// function the session resolves when SQLite first asks for it).
void rewriteStoredCalls(Rewrite& r);

// WITH name (columns) AS (anchor UNION ALL recursive) SEARCH ... SET ord CYCLE ... SET mark TO y DEFAULT n.
void rewriteRecursiveWith(Rewrite& r);

// START WITH / CONNECT BY / PRIOR / LEVEL ...: a recursive WITH in Oracle's depth-first order.
void rewriteHierarchicalQueries(Rewrite& r);

// WHERE a.x = b.x(+): FROM a LEFT JOIN b ON a.x = b.x.
void rewriteOuterJoins(Rewrite& r);

// expr op ANY | SOME | ALL (subquery | list).
void rewriteQuantifiedComparisons(Rewrite& r);

// GROUP BY ROLLUP / CUBE / GROUPING SETS, GROUPING(), GROUPING_ID(): a UNION ALL of groupings.
void rewriteGroupingSets(Rewrite& r);

// Names of synonyms where a table, view or sequence is named: the objects they stand for.
void rewriteSynonyms(Rewrite& r, const SynonymMap& synonyms, const std::function<bool(const std::string&)>& ownObject);

// A text literal compared with a DATE, TIMESTAMP, NUMBER or CHAR(n) column: converted to the
// column's type as Oracle does; TO_DATE(date column, format) reads the date's text.
void rewriteImplicitConversions(Rewrite& r, const ColumnTypeLookup& lookup, const std::string& currentUser);

// A scalar subquery that may give several rows: ORA-01427 on a second row, as Oracle fails.
void rewriteScalarSubqueries(Rewrite& r);

// LNNVL(condition), and DUMP of a text literal (Oracle's CHAR type).
void rewriteLnnvl(Rewrite& r);

// PERCENTILE_CONT / _DISC and the hypothetical RANK, DENSE_RANK, CUME_DIST, PERCENT_RANK ...
// WITHIN GROUP (ORDER BY key); MIN / MAX / SUM / AVG / COUNT ... KEEP (DENSE_RANK FIRST | LAST ...).
void rewriteWithinGroup(Rewrite& r);

// NTH_VALUE(x, n) FROM FIRST | LAST, RESPECT | IGNORE NULLS.
void rewriteNthValue(Rewrite& r);

// FIRST_VALUE, LAST_VALUE, LAG, LEAD ... IGNORE NULLS; RESPECT NULLS, the default, goes.
void rewriteIgnoreNulls(Rewrite& r);

// src PIVOT (aggregates FOR column IN (values)): a grouped subquery of CASE aggregates.
void rewritePivot(Rewrite& r, const TableColumnLookup& columnsOf, const std::string& currentUser);

// src UNPIVOT [INCLUDE | EXCLUDE NULLS] (measures FOR pivots IN (columns [AS literals], ...)).
void rewriteUnpivot(Rewrite& r, const TableColumnLookup& columnsOf, const std::string& currentUser);

// EXTRACT(YEAR | MONTH | DAY | HOUR | MINUTE | SECOND FROM datetime): SBX_EXTRACT.
void rewriteExtract(Rewrite& r);

// INTERVAL literals and column types, CAST(x AS INTERVAL ...), (a - b) DAY TO SECOND | YEAR TO
// MONTH, the conversion functions' results (compared by value), and RANGE windows whose offsets
// are intervals.
void rewriteIntervals(Rewrite& r);
// The words that call for rewriteIntervals.
std::vector<std::string> intervalWords();

// TRIM(LEADING | TRAILING | BOTH set FROM source) and CAST(value AS DATE | TIMESTAMP).
void rewriteTrimAndCast(Rewrite& r);

// JSON_TABLE(source, 'path' COLUMNS (...)) alias: json_each rows and json_extract columns.
void rewriteJsonTables(Rewrite& r);

// RATIO_TO_REPORT(x) OVER (...): x / SUM(x) OVER (...).
void rewriteRatioToReport(Rewrite& r);

// (SELECT ...) as a whole statement or as a branch of UNION / INTERSECT / MINUS: SQLite wants
// the branches bare, or as SELECT * FROM (...) when they sort or limit their rows.
void rewriteParenthesizedQueries(Rewrite& r);

// MERGE INTO ... USING ... ON (...) WHEN [NOT] MATCHED ...: a script of SQLite statements separated
// by ";" (the session runs it as one statement). False when the statement is no MERGE.
bool rewriteMerge(Rewrite& r);

// INSERT ALL | FIRST [WHEN ... THEN] INTO ... subquery: one INSERT ... SELECT per INTO, separated by ";".
bool rewriteMultiTableInsert(Rewrite& r);

}  // namespace tvx::oracle::sandbox
