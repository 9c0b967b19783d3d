// Two function forms with keywords inside their parentheses, which SQLite does not read:
//   TRIM([LEADING | TRAILING | BOTH] [set] FROM source): LTRIM / RTRIM / TRIM(source, set)
//   CAST(value AS DATE | TIMESTAMP [WITH [LOCAL] TIME ZONE]): TO_DATE / TO_TIMESTAMP of the value,
//   with the zone kept or given (SQLite would take
//   DATE and TIMESTAMP as numeric types and keep only the year of '2024-01-02')
//   CAST(value AS collection_or_object_type): the value itself (SQLite would take the type's name
//   for a numeric affinity and turn the collection into 0); CAST(MULTISET(...)) and
//   CAST(COLLECT(...)) are left for their own rewrites
#include <set>

#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

void rewriteTrimAt(Rewrite& r, size_t i)
{
    size_t close = r.closeParen(i + 1);
    if (close >= r.toks.size()) return;
    size_t from = findTopLevel(r, i + 2, close, {"FROM"});
    if (from >= close) return;  // TRIM(x): SQLite's own
    size_t setBegin = i + 2;
    const char* fn = "TRIM";
    if (r.isWord(setBegin, "LEADING")) fn = "LTRIM";
    else if (r.isWord(setBegin, "TRAILING")) fn = "RTRIM";
    if (r.isWord(setBegin, "LEADING") || r.isWord(setBegin, "TRAILING") || r.isWord(setBegin, "BOTH")) ++setBegin;
    if (from + 1 >= close) failAt(r, close, 936, "missing expression");
    TokenBuilder out(r.toks[i].origin);
    out.sql(std::string(fn) + " (").copy(r, from + 1, close).sql(",");
    if (setBegin < from) out.copy(r, setBegin, from);
    else out.sql("' '");
    out.sql(")");
    replaceTokens(r, i, close + 1, out.toks);
}

// The type names SQL knows by itself, Oracle's and those earlier rewrites write for SQLite.
bool builtinType(const Rewrite& r, size_t k)
{
    static const std::set<std::string> names = {
        "VARCHAR2", "NVARCHAR2", "VARCHAR", "CHAR", "NCHAR", "CHARACTER", "NATIONAL", "NUMBER", "INTEGER", "INT",
        "SMALLINT", "DECIMAL", "DEC", "NUMERIC", "FLOAT", "REAL", "DOUBLE", "BINARY_FLOAT", "BINARY_DOUBLE", "DATE",
        "TIMESTAMP", "INTERVAL", "RAW", "LONG", "CLOB", "NCLOB", "BLOB", "BFILE", "ROWID", "UROWID", "TEXT", "ANY",
        "BOOLEAN", "PLS_INTEGER", "BINARY_INTEGER", "XMLTYPE", "JSON"};
    return r.toks[k].kind != TokenKind::Word || names.count(r.toks[k].key);
}

void rewriteCastAt(Rewrite& r, size_t i)
{
    size_t close = r.closeParen(i + 1);
    if (close >= r.toks.size()) return;
    size_t as = findTopLevel(r, i + 2, close, {"AS"});
    if (as >= close || as + 1 >= close) return;
    if (!builtinType(r, as + 1) && !r.isWord(i + 2, "MULTISET") && !r.isWord(i + 2, "COLLECT")) {
        TokenBuilder out(r.toks[i].origin);
        out.sql("(").copy(r, i + 2, as).sql(")");
        replaceTokens(r, i, close + 1, out.toks);
        return;
    }
    const char* fn = r.isWord(as + 1, "DATE") ? "TO_DATE" : r.isWord(as + 1, "TIMESTAMP") ? "TO_TIMESTAMP" : nullptr;
    if (!fn) return;
    TokenBuilder out(r.toks[i].origin);
    // WITH TIME ZONE: the value's zone, else the session's; WITH LOCAL TIME ZONE: the session's time
    size_t with = r.isSym(as + 2, "(") ? r.closeParen(as + 2) + 1 : as + 2;
    bool local = r.isWord(with + 1, "LOCAL");
    if (r.isWord(with, "WITH") && with + 1 < close) {
        std::string precision = r.isSym(as + 2, "(") ? r.text(as + 3, with - 1) : "6";
        if (local) out.sql("SBX_TIMESTAMP ( SBX_LOCAL_TIME (").copy(r, i + 2, as).sql(") , " + precision + " )");
        else out.sql("SBX_TIMESTAMP_TZ (").copy(r, i + 2, as).sql(", " + precision + " )");
        replaceTokens(r, i, close + 1, out.toks);
        return;
    }
    out.sql(std::string(fn) + " (").copy(r, i + 2, as).sql(")");
    replaceTokens(r, i, close + 1, out.toks);
}

}  // namespace

void rewriteTrimAndCast(Rewrite& r)
{
    for (size_t i = 0; i + 2 < r.toks.size(); ++i) {
        if (!r.isSym(i + 1, "(") || (i > 0 && r.isSym(i - 1, "."))) continue;
        if (r.isWord(i, "TRIM")) rewriteTrimAt(r, i);
        else if (r.isWord(i, "CAST")) rewriteCastAt(r, i);
    }
}

}  // namespace tvx::oracle::sandbox
