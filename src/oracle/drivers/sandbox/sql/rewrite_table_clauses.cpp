// CREATE TABLE's storage and segment clauses mean nothing to SQLite and go; ALTER TABLE ADD
// (c type) loses its parentheses; the object a CREATE names is placed in its owner's schema.
#include <algorithm>

#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

// a word, also one SQLite reserves and the token list carries quoted (DEFERRABLE)
bool isKeyword(const Rewrite& r, const std::string& text, size_t i, const char* w)
{
    return r.isWord(i, w) || (i < r.toks.size() && r.toks[i].kind == TokenKind::QuotedName &&
                              r.toks[i].out == "\"" + std::string(w) + "\"" && text[r.toks[i].origin] != '"');
}

void rewriteAlterTable(Rewrite& r)
{
    for (size_t i = 2; i < r.toks.size(); ++i) {
        if (r.isWord(i, "MODIFY") || (r.isWord(i, "RENAME") && r.isWord(i + 1, "CONSTRAINT")))
            failAt(r, i, 3001, "unimplemented feature: ALTER TABLE ... " + r.toks[i].key + " is not supported by the sandbox database");
        if (!(r.isWord(i, "ADD") && r.isSym(i + 1, "("))) continue;
        size_t close = r.closeParen(i + 1);
        for (size_t k = i + 3; k < close; ++k)
            if (r.isSym(k, ","))
                failAt(r, k, 3001, "unimplemented feature: the sandbox database adds one column per ALTER TABLE");
        if (close < r.toks.size()) r.toks.erase(r.toks.begin() + static_cast<long>(close));
        r.toks.erase(r.toks.begin() + static_cast<long>(i + 1));
    }
}

// After LOB (cols) at `store`: STORE AS [SECUREFILE | BASICFILE] [segment] [(parameters)].
size_t lobStorageEnd(const Rewrite& r, size_t store)
{
    size_t k = store + 1;
    if (r.isWord(k, "AS")) ++k;
    if (r.isWord(k, "SECUREFILE") || r.isWord(k, "BASICFILE")) ++k;
    if (k < r.toks.size() && !r.isSym(k, "(") && r.toks[k].kind != TokenKind::End && !r.isSym(k, ";") && r.isName(k) &&
        !r.isWord(k, "LOB"))
        ++k;
    if (r.isSym(k, "(")) k = r.closeParen(k) + 1;
    return k;
}

// How many tokens of storage, segment or constraint state start at i (none: 0).
size_t storageClause(const Rewrite& r, const std::string& text, size_t i, int depth)
{
    auto word = [&](const char* w) { return r.isWord(i, w); };
    if (word("TABLESPACE") || word("PCTFREE") || word("PCTUSED") || word("INITRANS") || word("MAXTRANS")) return 2;
    if (word("STORAGE") && r.isSym(i + 1, "(")) return r.closeParen(i + 1) + 1 - i;
    if (depth == 0 && (word("LOGGING") || word("NOLOGGING") || word("COMPRESS") || word("NOCOMPRESS") ||
                       word("MONITORING") || word("NOMONITORING")))
        return 1;
    if (word("USING") && r.isWord(i + 1, "INDEX")) return 2;
    if (word("ENABLE") || word("NOVALIDATE")) return 1;
    // the catalog keeps a constraint's deferral; SQLite checks every one at once
    if (isKeyword(r, text, i, "DEFERRABLE")) return 1;
    if ((word("NOT") && isKeyword(r, text, i + 1, "DEFERRABLE")) ||
        (word("INITIALLY") && (isKeyword(r, text, i + 1, "DEFERRED") || r.isWord(i + 1, "IMMEDIATE"))))
        return 2;
    if (depth != 0) return 0;
    if (word("SEGMENT") && r.isWord(i + 1, "CREATION")) return 3;
    // an index-organized table is an ordinary table with its primary key index
    if (word("ORGANIZATION") && (r.isWord(i + 1, "HEAP") || r.isWord(i + 1, "INDEX"))) return 2;
    // an index-organized table's segments: where rows overflow, and its mapping table
    if (word("OVERFLOW")) return 1;
    if (word("MAPPING") && r.isWord(i + 1, "TABLE")) return 2;
    if (word("PCTTHRESHOLD") || word("INCLUDING")) return 2;
    if (word("ON") && r.isWord(i + 1, "COMMIT") && (r.isWord(i + 2, "DELETE") || r.isWord(i + 2, "PRESERVE")))
        return 4;  // ON COMMIT DELETE | PRESERVE ROWS
    if (word("LOB") && r.isSym(i + 1, "(") && r.isWord(r.closeParen(i + 1) + 1, "STORE"))
        return lobStorageEnd(r, r.closeParen(i + 1) + 1) - i;
    // NESTED TABLE col STORE AS segment [RETURN AS LOCATOR | VALUE]: the column keeps its elements
    if (word("NESTED") && r.isWord(i + 1, "TABLE") && r.isWord(i + 3, "STORE") && r.isWord(i + 4, "AS"))
        return r.isWord(i + 6, "RETURN") ? 9 : 6;
    return 0;
}

// CREATE TABLE t (a, b) AS query: SQLite names a new table's columns only in a WITH.
void nameQueryColumns(Rewrite& r)
{
    size_t open = r.isSym(3, ".") ? 5 : 3;
    if (!r.isSym(open, "(")) return;
    size_t close = r.closeParen(open);
    if (!r.isWord(close + 1, "AS")) return;
    for (size_t k = open + 1; k < close; ++k)
        if ((k - open) % 2 == 1 ? !r.isName(k) : !r.isSym(k, ",")) return;
    TokenBuilder with(r.toks[close + 1].origin);
    with.sql("AS WITH SBX_COLUMNS").copy(r, open, close + 1).sql("AS (").copy(r, close + 2, r.toks.size()).sql(") SELECT * FROM SBX_COLUMNS");
    replaceTokens(r, open, r.toks.size(), with.toks);
}

}  // namespace

void rewriteTableClauses(Rewrite& r, const std::string& text, const std::string& currentUser)
{
    if (r.isWord(0, "ALTER") && r.isWord(1, "TABLE")) {
        rewriteAlterTable(r);
        addColumnChecks(r, currentUser);
        return;
    }
    if (!r.isWord(0, "CREATE")) return;
    // a global temporary table is made as a table; temporary_tables.cpp gives each session its rows
    while (r.isWord(1, "GLOBAL") || r.isWord(1, "TEMPORARY")) r.toks.erase(r.toks.begin() + 1);
    int depth = 0;
    for (size_t i = 0; i < r.toks.size(); ++i) {
        if (r.isSym(i, "(")) { ++depth; continue; }
        if (r.isSym(i, ")")) { --depth; continue; }
        if (size_t drop = storageClause(r, text, i, depth)) {
            r.toks.erase(r.toks.begin() + static_cast<long>(i), r.toks.begin() + static_cast<long>(std::min(i + drop, r.toks.size())));
            --i;
        }
    }
    if (r.isWord(1, "TABLE")) {
        nameQueryColumns(r);
        rewriteIdentityColumns(r, currentUser);
        addColumnChecks(r, currentUser);
    }
}

void qualifyObjectName(Rewrite& r, size_t name, const std::string& currentUser)
{
    std::string owner = currentUser;
    if (r.isSym(name + 1, ".")) return;
    // CREATE [UNIQUE] INDEX i ON owner.t -> CREATE INDEX "OWNER".i ON t
    for (size_t i = name + 1; i + 3 < r.toks.size(); ++i) {
        if (r.isWord(i, "ON") && r.isSym(i + 2, ".")) {
            owner = r.nameAt(i + 1);
            r.toks.erase(r.toks.begin() + static_cast<long>(i + 1), r.toks.begin() + static_cast<long>(i + 3));
            break;
        }
        if (r.isWord(i, "ON") || r.isWord(i, "AS") || r.isSym(i, "(")) break;
    }
    r.toks[name].out = "\"" + owner + "\"." + r.toks[name].out;
}

}  // namespace tvx::oracle::sandbox
