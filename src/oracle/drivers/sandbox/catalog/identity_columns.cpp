/*
 * Gives Oracle identity columns to SQLite tables. parseIdentity reads a GENERATED ... AS IDENTITY
 * clause. createIdentities walks a CREATE TABLE column list and, for each identity column, writes
 * a sequence row and an sbx_identity row. It then adds triggers or a NOT NULL check. For GENERATED
 * ALWAYS, two SQL functions share one IssuedIdentity: SBX_IDENTITY_DRAWN records a value and
 * returns it unchanged, and SBX_IDENTITY_ISSUED, called by the BEFORE INSERT trigger, says whether
 * the inserted value is that recorded one. restartIdentity resets a column's sequence and
 * dropIdentities removes a table's rows from both catalog tables.
 */
#include "oracle/drivers/sandbox/catalog/identity_columns.h"

#include <sqlite3.h>

#include "oracle/drivers/sandbox/catalog/catalog.h"
#include "oracle/drivers/sandbox/catalog/constraint_catalog.h"
#include "oracle/drivers/sandbox/catalog/schema_text.h"
#include "oracle/drivers/sandbox/sql/sql_translator.h"
#include "oracle/oracle_error.h"

namespace tvx::oracle::sandbox {
namespace {

// An optional '-' token, then a Number token; `i` ends past the number. Anything else is
// ORA-02017.
long long signedNumber(const std::vector<Token>& toks, size_t& i)
{
    bool negative = toks[i].sym("-");
    if (negative) ++i;
    if (toks[i].kind != TokenKind::Number) throw OracleError::ora(2017, "integer value required");
    long long v = std::stoll(toks[i++].text);
    return negative ? -v : v;
}

// `i` is at the '(' after AS IDENTITY; the matching ')' is found by depth. START WITH and
// INCREMENT BY are read from the words between them, every other token is skipped one at a time,
// and `i` ends just past the ')'.
void identityOptions(const std::vector<Token>& toks, size_t& i, IdentitySpec& spec)
{
    size_t close = i;
    for (int depth = 0; close < toks.size(); ++close) {
        if (toks[close].sym("(")) ++depth;
        else if (toks[close].sym(")") && --depth == 0) break;
    }
    for (size_t k = i + 1; k < close;) {
        if (toks[k].is("START") && toks[k + 1].is("WITH")) {
            k += 2;
            if (toks[k].is("LIMIT") && toks[k + 1].is("VALUE")) {
                spec.startAtLimit = true;
                k += 2;
            } else {
                spec.start = signedNumber(toks, k);
            }
        } else if (toks[k].is("INCREMENT") && toks[k + 1].is("BY")) {
            k += 2;
            spec.increment = signedNumber(toks, k);
        } else {
            ++k;  // MINVALUE, CACHE, ORDER ...: the sandbox's sequences need none
        }
    }
    i = close + 1;
}

// Texts are bound first, then numbers, so with 2 texts and 3 numbers the texts take ?1 and ?2 and
// the numbers ?3 to ?5. When preparing fails, execOrThrow runs the same SQL so the error is thrown
// with SQLite's message.
void run(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts,
         const std::vector<long long>& numbers = {})
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        execOrThrow(db, sql);  // reports the error
        return;
    }
    int n = 1;
    for (const std::string& t : texts) sqlite3_bind_text(st, n++, t.c_str(), -1, SQLITE_TRANSIENT);
    for (long long v : numbers) sqlite3_bind_int64(st, n++, v);
    sqlite3_step(st);
    sqlite3_finalize(st);
}

// The value the last GENERATED ALWAYS default drew, until its row's BEFORE INSERT trigger takes
// it: a value that did not come from there was given by the statement.
struct IssuedIdentity {
    // Set only when the recorded value was an integer.
    bool issued = false;
    sqlite3_int64 value = 0;
};

// Records its argument and returns it unchanged, so it can wrap a value on its way into the row.
void markIssued(sqlite3_context* c, int, sqlite3_value** a)
{
    auto* s = static_cast<IssuedIdentity*>(sqlite3_user_data(c));
    s->issued = sqlite3_value_type(a[0]) == SQLITE_INTEGER;
    s->value = sqlite3_value_int64(a[0]);
    sqlite3_result_value(c, a[0]);
}

// Returns 1 only for an integer equal to the recorded value, and clears the flag on every call, so
// one drawn value is accepted once. Drawing 7 and inserting 7 gives 1; a later insert that writes
// 7 itself gives 0.
void takeIssued(sqlite3_context* c, int, sqlite3_value** a)
{
    auto* s = static_cast<IssuedIdentity*>(sqlite3_user_data(c));
    bool issued = s->issued && sqlite3_value_type(a[0]) == SQLITE_INTEGER && sqlite3_value_int64(a[0]) == s->value;
    s->issued = false;
    sqlite3_result_int(c, issued);
}

}  // namespace

// Both functions share one heap state. Only the first registration owns it, so it is deleted once
// when that function goes.
void registerIdentityFunctions(sqlite3* db)
{
    auto* state = new IssuedIdentity;
    sqlite3_create_function_v2(db, "SBX_IDENTITY_DRAWN", 1, SQLITE_UTF8, state, markIssued, nullptr, nullptr,
                               [](void* p) { delete static_cast<IssuedIdentity*>(p); });
    sqlite3_create_function_v2(db, "SBX_IDENTITY_ISSUED", 1, SQLITE_UTF8, state, takeIssued, nullptr, nullptr, nullptr);
}

std::string identitySequenceName(const std::string& table, const std::string& column)
{
    return "ISEQ$$_" + table + "_" + column;
}

// `i` moves only when a full clause is found; otherwise nothing is consumed. GENERATED with
// neither ALWAYS nor BY DEFAULT is read as BY DEFAULT, and ON NULL is recognised only after BY
// DEFAULT.
std::optional<IdentitySpec> parseIdentity(const std::vector<Token>& toks, size_t& i)
{
    size_t k = i;
    if (!toks[k].is("GENERATED")) return std::nullopt;
    ++k;
    IdentitySpec spec;
    if (toks[k].is("ALWAYS")) {
        spec.always = true;
        ++k;
    } else if (toks[k].is("BY") && toks[k + 1].is("DEFAULT")) {
        k += 2;
        if (toks[k].is("ON") && toks[k + 1].is("NULL")) {
            spec.onNull = true;
            k += 2;
        }
    }
    if (!toks[k].is("AS") || !toks[k + 1].is("IDENTITY")) return std::nullopt;
    k += 2;
    if (toks[k].sym("(")) identityOptions(toks, k, spec);
    i = k;
    return spec;
}

void createIdentities(sqlite3* db, const std::string& owner, const std::string& table, const std::vector<Token>& toks,
                      size_t open, size_t close)
{
    std::string column;
    // The first token of each top-level item is taken as its column name, so a table constraint
    // item just never matches an identity clause.
    bool atItemStart = true;
    int depth = 0;
    std::string sql;
    for (size_t i = open + 1; i < close; ++i) {
        if (toks[i].sym("(")) ++depth;
        else if (toks[i].sym(")")) --depth;
        if (depth == 0 && toks[i].sym(",")) {
            atItemStart = true;
            continue;
        }
        if (atItemStart) column = toks[i].text;
        atItemStart = false;
        size_t k = i;
        // Identity clauses are looked for only at the top level of the list.
        auto spec = depth == 0 ? parseIdentity(toks, k) : std::nullopt;
        if (!spec) continue;
        std::string seq = identitySequenceName(table, column);
        // last_number is start − increment, so the first draw yields start: START WITH 100
        // INCREMENT BY 10 stores 90 and the first value is 100.
        run(db, "INSERT OR REPLACE INTO main.sbx_sequences VALUES (?1, ?2, ?3, ?4, ?5, 0, 0, 20)", {owner, seq},
            {spec->start - spec->increment, spec->increment, std::min(1LL, spec->start)});
        run(db, "INSERT INTO main.sbx_identity VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
            {owner, table, column, seq, spec->always ? "ALWAYS" : "BY DEFAULT", spec->onNull ? "YES" : "NO"});
        std::string col = quoteSqlName(column);
        if (spec->always) {
            std::string on = " ON " + quoteSqlName(table);
            execOrThrow(db, "CREATE TRIGGER " + quoteSqlName(owner) + "." + quoteSqlName(seq + "$I") + " BEFORE INSERT" + on +
                                " WHEN NOT SBX_IDENTITY_ISSUED(NEW." + col + ") BEGIN SELECT RAISE(ABORT, 'ORA-32795: cannot "
                                "insert into a generated always identity column'); END");
            execOrThrow(db, "CREATE TRIGGER " + quoteSqlName(owner) + "." + quoteSqlName(seq + "$U") + " BEFORE UPDATE OF " + col +
                                on + " BEGIN SELECT RAISE(ABORT, 'ORA-32796: cannot update a generated always identity column'); END");
        }
        // ON NULL: after an insert that left the column NULL, the row is updated by rowid with the
        // sequence's next value.
        if (spec->onNull) {
            execOrThrow(db, "CREATE TRIGGER " + quoteSqlName(owner) + "." + quoteSqlName(seq) + " AFTER INSERT ON " +
                                quoteSqlName(table) + " WHEN NEW." + col + " IS NULL BEGIN UPDATE " + quoteSqlName(table) +
                                " SET " + col + " = SBX_NEXTVAL(" + quoteSqlText(owner) + ", " + quoteSqlText(seq) +
                                ") WHERE rowid = NEW.rowid; END");
        } else {
            // Without ON NULL the column gets a named NOT NULL check. The table's SQL is read once
            // and rewritten once after the loop, whatever the number of columns.
            if (sql.empty()) sql = tableSql(db, owner, table);
            std::string check = std::string(kNotNullCheck) + quoteSqlName(owner) + "." + quoteSqlName(table) + "." + col;
            sql = withTableClause(sql, "CONSTRAINT " + quoteSqlName(check) + " CHECK (" + col + " IS NOT NULL)");
        }
        // Jumps past the identity clause so its option parentheses do not change `depth`.
        i = k - 1;
    }
    if (!sql.empty()) replaceTableSql(db, owner, table, sql);
}

// Sets last_number so the next draw is the new start. With START WITH LIMIT VALUE, last is the
// column's current maximum (0 for an empty table), so a maximum of 42 with increment 1 next yields
// 43.
void restartIdentity(sqlite3* db, const std::string& owner, const std::string& table, const std::string& column,
                     const IdentitySpec& spec)
{
    std::string seq = identitySequenceName(table, column);
    long long last = spec.start - spec.increment;
    if (spec.startAtLimit) {
        sqlite3_stmt* st = nullptr;
        std::string q = "SELECT max(" + quoteSqlName(column) + ") FROM " + quoteSqlName(owner) + "." + quoteSqlName(table);
        if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            last = sqlite3_column_type(st, 0) == SQLITE_NULL ? 0 : sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    run(db, "UPDATE main.sbx_sequences SET last_number = ?3, increment_by = ?4 WHERE owner = ?1 AND name = ?2", {owner, seq},
        {last, spec.increment});
}

// False also when the lookup cannot be prepared.
bool isOnNullIdentity(sqlite3* db, const std::string& owner, const std::string& table, const std::string& column)
{
    sqlite3_stmt* st = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM main.sbx_identity WHERE owner = ?1 AND table_name = ?2 AND column_name = ?3 "
                               "AND on_null = 'YES'",
                           -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, owner.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, table.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, column.c_str(), -1, SQLITE_TRANSIENT);
        found = sqlite3_step(st) == SQLITE_ROW;
    }
    sqlite3_finalize(st);
    return found;
}

void dropIdentities(sqlite3* db, const std::string& owner, const std::string& table)
{
    // Sequences go first, because their names are found through the sbx_identity rows deleted
    // next.
    run(db, "DELETE FROM main.sbx_sequences WHERE owner = ?1 AND name IN (SELECT sequence_name FROM main.sbx_identity "
            "WHERE owner = ?1 AND table_name = ?2)",
        {owner, table});
    run(db, "DELETE FROM main.sbx_identity WHERE owner = ?1 AND table_name = ?2", {owner, table});
}

}  // namespace tvx::oracle::sandbox
