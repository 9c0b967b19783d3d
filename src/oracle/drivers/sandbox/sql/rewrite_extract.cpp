// EXTRACT(field FROM datetime): SBX_EXTRACT('FIELD', datetime). A DATE has no time zone fields,
// and where the source is plainly a DATE (SYSDATE, a DATE literal, TO_DATE) none of the time
// ones either: ORA-30076, as Oracle says.
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

bool plainlyDate(const Rewrite& r, size_t b)
{
    return r.isWord(b, "SYSDATE") || r.isWord(b, "CURRENT_DATE") || (r.isWord(b, "DATE") && r.toks[b + 1].kind == TokenKind::String) ||
           (r.isWord(b, "TO_DATE") && r.isSym(b + 1, "("));
}

}  // namespace

void rewriteExtract(Rewrite& r)
{
    for (size_t i = 0; i + 3 < r.toks.size(); ++i) {
        if (!r.isWord(i, "EXTRACT") || !r.isSym(i + 1, "(") || !r.isWord(i + 3, "FROM")) continue;
        const std::string& field = r.toks[i + 2].key;
        bool time = field == "HOUR" || field == "MINUTE" || field == "SECOND";
        bool date = field == "YEAR" || field == "MONTH" || field == "DAY";
        bool zone = field == "TIMEZONE_HOUR" || field == "TIMEZONE_MINUTE" || field == "TIMEZONE_REGION" || field == "TIMEZONE_ABBR";
        time = time || zone;
        if (!time && !date) failAt(r, i + 2, 30076, "invalid extract field for extract source");
        if (time && plainlyDate(r, i + 4)) failAt(r, i + 4, 30076, "invalid extract field for extract source");
        TokenBuilder out(r.toks[i].origin);
        out.sql("SBX_EXTRACT ( '" + field + "' ,");
        replaceTokens(r, i, i + 4, out.toks);
    }
}

}  // namespace tvx::oracle::sandbox
