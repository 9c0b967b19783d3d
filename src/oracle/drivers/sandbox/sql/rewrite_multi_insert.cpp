// INSERT ALL | FIRST ... subquery: one SQLite INSERT ... SELECT per INTO clause over the same
// subquery, run in order as one statement (dml_steps.cpp).
//   INSERT ALL INTO t1 [(cols)] [VALUES (...)] INTO t2 ... subquery
//   INSERT ALL | FIRST WHEN c1 THEN INTO ... [INTO ...] WHEN c2 THEN INTO ... [ELSE INTO ...] subquery
// A row goes into the INTO clauses of every WHEN whose condition holds (ALL) or of the first one
// only (FIRST); ELSE takes the rows for which no condition holds.
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

constexpr size_t kElse = kNone - 1;

struct Range {
    size_t b = kNone, e = kNone;
    bool empty() const { return b == kNone; }
};

struct Into {
    Range table, columns, values;
    size_t when;  // index of its WHEN condition; kNone unconditional, kElse under ELSE
};

class MultiInsert {
public:
    explicit MultiInsert(Rewrite& r) : r_(r), n_(r.toks.size()) {}

    void run()
    {
        bool first = r_.isWord(1, "FIRST");
        size_t i = 2;
        size_t when = kNone;
        for (;;) {
            if (r_.isWord(i, "WHEN")) {
                size_t then = findTopLevel(r_, i + 1, n_, {"THEN"});
                if (then >= n_) failAt(r_, n_, 905, "missing keyword");
                when = conditions_.size();
                conditions_.push_back({i + 1, then});
                i = then + 1;
            } else if (r_.isWord(i, "ELSE") && !conditions_.empty()) {
                when = kElse;
                ++i;
            } else if (r_.isWord(i, "INTO")) {
                i = into(i + 1, when);
            } else {
                break;
            }
        }
        if (intos_.empty() || (first && conditions_.empty())) failAt(r_, i, 905, "missing keyword");
        if (!(r_.isWord(i, "SELECT") || r_.isWord(i, "WITH") || r_.isSym(i, "("))) failAt(r_, i, 928, "missing SELECT keyword");
        // sequences in the VALUES: each source row draws its NEXTVAL once for all its INTO clauses,
        // so the rows are numbered and each INTO tells the session which row it is at
        bool numbered = drawsFromSequences();
        TokenBuilder out(r_.toks[0].origin);
        for (const Into& in : intos_) {
            if (!out.toks.empty()) out.sql(";");
            out.sql("INSERT INTO").copy(r_, in.table.b, in.table.e);
            if (!in.columns.empty()) out.copy(r_, in.columns.b, in.columns.e);
            out.sql("SELECT");
            if (in.values.empty()) out.sql("*");
            else out.copy(r_, in.values.b + 1, in.values.e - 1);
            if (numbered) out.sql("FROM (SELECT sbx$src.*, ROWNUM sbx$row FROM (").copy(r_, i, n_).sql(") sbx$src)");
            else out.sql("FROM (").copy(r_, i, n_).sql(")");
            condition(out, in.when, first, numbered);
        }
        replaceTokens(r_, 0, n_, out.toks);
    }

private:
    // INTO [owner.]table [alias] [(columns)] [VALUES (values)]: one past it.
    size_t into(size_t i, size_t when)
    {
        Into in;
        in.when = when;
        if (!r_.isName(i)) failAt(r_, i, 903, "invalid table name");
        in.table = {i, i + 1};
        if (r_.isSym(i + 1, ".") && r_.isName(i + 2)) in.table.e += 2;
        i = in.table.e;
        if (r_.isSym(i, "@")) failAt(r_, i, 2019, "connection description for remote database not found");
        bool keyword = r_.isWord(i, "INTO") || r_.isWord(i, "VALUES") || r_.isWord(i, "WHEN") || r_.isWord(i, "ELSE") ||
                       r_.isWord(i, "SELECT") || r_.isWord(i, "WITH");
        if (r_.isName(i) && !keyword) ++i;  // an alias, which nothing may use
        if (r_.isSym(i, "(") && !r_.isWord(i + 1, "SELECT") && !r_.isWord(i + 1, "WITH")) {
            in.columns = {i, std::min(r_.closeParen(i) + 1, n_)};
            i = in.columns.e;
        }
        if (r_.isWord(i, "VALUES")) {
            if (!r_.isSym(i + 1, "(")) failAt(r_, i + 1, 906, "missing left parenthesis");
            in.values = {i + 1, std::min(r_.closeParen(i + 1) + 1, n_)};
            i = in.values.e;
        }
        intos_.push_back(in);
        return i;
    }

    // Some INTO's VALUES use seq.NEXTVAL or seq.CURRVAL, and every INTO has VALUES (an INTO
    // without them takes the subquery's columns, which the row number would join).
    bool drawsFromSequences() const
    {
        bool uses = false;
        for (const Into& in : intos_) {
            if (in.values.empty()) return false;
            for (size_t k = in.values.b; k < in.values.e; ++k)
                uses = uses || ((r_.isWord(k, "NEXTVAL") || r_.isWord(k, "CURRVAL")) && r_.isSym(k - 1, "."));
        }
        return uses;
    }

    // The rows of the subquery this INTO takes.
    void condition(TokenBuilder& out, size_t when, bool first, bool numbered) const
    {
        if (numbered) out.sql(when == kNone ? "WHERE SBX_MULTI_ROW(sbx$row) = 1" : "WHERE SBX_MULTI_ROW(sbx$row) = 1 AND");
        else if (when != kNone) out.sql("WHERE");
        if (when == kNone) return;
        if (when != kElse && !first) {
            out.sql("(").copy(r_, conditions_[when].b, conditions_[when].e).sql(")");
            return;
        }
        // the first condition that holds decides; ELSE is where none holds
        out.sql("CASE");
        for (size_t k = 0; k < conditions_.size() && (when == kElse || k <= when); ++k)
            out.sql("WHEN (").copy(r_, conditions_[k].b, conditions_[k].e).sql(k == when ? ") THEN 1" : ") THEN 0");
        out.sql(when == kElse ? "ELSE 1 END = 1" : "ELSE 0 END = 1");
    }

    Rewrite& r_;
    size_t n_;
    std::vector<Range> conditions_;
    std::vector<Into> intos_;
};

}  // namespace

bool rewriteMultiTableInsert(Rewrite& r)
{
    if (!r.isWord(0, "INSERT") || !(r.isWord(1, "ALL") || r.isWord(1, "FIRST"))) return false;
    MultiInsert(r).run();
    return true;
}

}  // namespace tvx::oracle::sandbox
