// MERGE INTO target USING source ON (condition) WHEN MATCHED THEN UPDATE ... WHEN NOT MATCHED THEN
// INSERT ...: SQLite has no MERGE, so the statement becomes a script of SQLite statements that the
// session runs in order inside one statement savepoint (dml_steps.cpp):
//   SELECT ... GROUP BY rowid HAVING count(*) > 1   a target row two source rows update: ORA-30926
//   UPDATE target SET ... FROM source WHERE condition RETURNING rowid
//   INSERT INTO target SELECT ... FROM source WHERE NOT EXISTS (a matching target row)
//   DELETE FROM target WHERE rowid = :SBX_ROWID AND ...   once for each updated row
// The ON columns cannot be updated (ORA-38104), so the INSERT sees the matches the UPDATE saw.
#include <set>

#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

struct Range {
    size_t b = kNone, e = kNone;
    bool empty() const { return b == kNone; }
};

struct Assignment {
    size_t column;
    Range value;
};

class MergeRewrite {
public:
    explicit MergeRewrite(Rewrite& r) : r_(r), n_(r.toks.size()) {}

    void run()
    {
        parse();
        checkOnColumns();
        TokenBuilder out(r_.toks[0].origin);
        if (!set_.empty()) {
            out.sql("SELECT 1 FROM").add(target(true)).sql("JOIN").add(source_).sql("ON (").copy(r_, on_.b, on_.e).sql(")");
            if (!updateWhere_.empty()) out.sql("WHERE (").copy(r_, updateWhere_.b, updateWhere_.e).sql(")");
            out.sql("GROUP BY " + targetRef() + ".rowid HAVING count(*) > 1 ;");
            out.sql("UPDATE").add(target(true)).sql("SET");
            for (size_t k = 0; k < set_.size(); ++k) {
                if (k) out.sql(",");
                out.copy(r_, set_[k].column, set_[k].column + 1).sql("=").copy(r_, set_[k].value.b, set_[k].value.e);
            }
            out.sql("FROM").add(source_).sql("WHERE (").copy(r_, on_.b, on_.e).sql(")");
            if (!updateWhere_.empty()) out.sql("AND (").copy(r_, updateWhere_.b, updateWhere_.e).sql(")");
            out.sql("RETURNING rowid ;");  // SQLite takes it unqualified only
        }
        if (!values_.empty()) {
            out.sql("INSERT INTO").add(target(false));
            if (!columns_.empty()) insertColumns(out);
            out.sql("SELECT").copy(r_, values_.b + 1, values_.e - 1).sql("FROM").add(source_);
            out.sql("WHERE NOT EXISTS ( SELECT 1 FROM").add(target(true)).sql("WHERE (").copy(r_, on_.b, on_.e).sql(") )");
            if (!insertWhere_.empty()) out.sql("AND (").copy(r_, insertWhere_.b, insertWhere_.e).sql(")");
            out.sql(";");
        }
        if (!deleteWhere_.empty()) {
            out.sql("DELETE FROM").add(target(true)).sql("WHERE " + targetRef() + ".rowid =");
            out.toks.push_back(WTok{TokenKind::Bind, "", ":SBX_ROWID", r_.toks[0].origin, r_.toks[0].origin});
            out.sql("AND EXISTS ( SELECT 1 FROM").add(source_).sql("WHERE (").copy(r_, on_.b, on_.e).sql(") AND (");
            out.copy(r_, deleteWhere_.b, deleteWhere_.e).sql(") )");
        }
        if (out.toks.back().key == ";") out.toks.pop_back();
        replaceTokens(r_, 0, n_, out.toks);
    }

private:
    [[noreturn]] void missing(size_t i, int code, const std::string& message) { failAt(r_, i, code, message); }

    void expect(size_t& i, const char* word)
    {
        if (!r_.isWord(i, word)) missing(i, 905, "missing keyword");
        ++i;
    }

    // [owner.]name; a database link is refused.
    Range objectName(size_t i)
    {
        if (!r_.isName(i)) missing(i, 903, "invalid table name");
        Range n{i, i + 1};
        if (r_.isSym(n.e, ".") && r_.isName(n.e + 1)) n.e += 2;
        if (r_.isSym(n.e, "@"))
            missing(n.e, 2019, "connection description for remote database not found");
        return n;
    }

    // An alias follows unless the next word is `next`.
    size_t alias(size_t i, const char* next) const { return r_.isName(i) && !r_.isWord(i, next) ? i : kNone; }

    void parse()
    {
        size_t i = 1;
        expect(i, "INTO");
        table_ = objectName(i);
        i = table_.e;
        if ((alias_ = alias(i, "USING")) != kNone) ++i;
        expect(i, "USING");
        Range src;
        if (r_.isSym(i, "(")) src = {i, std::min(r_.closeParen(i) + 1, n_)};
        else src = objectName(i);
        i = src.e;
        size_t sourceAlias = alias(i, "ON");
        if (sourceAlias != kNone) ++i;
        TokenBuilder s(r_.toks[src.b].origin);
        if (r_.isSym(src.b, "(")) s.copy(r_, src.b, src.e);
        else s.sql("( SELECT * FROM").copy(r_, src.b, src.e).sql(")");
        // a table is known by its name; a subquery without an alias has none in SQLite either
        if (sourceAlias == kNone && !r_.isSym(src.b, "(")) sourceAlias = src.e - 1;
        if (sourceAlias != kNone) s.sql("AS").copy(r_, sourceAlias, sourceAlias + 1);
        source_ = s.toks;
        if (!r_.isWord(i, "ON")) missing(i, 969, "missing ON keyword");
        if (!r_.isSym(++i, "(")) missing(i, 906, "missing left parenthesis");
        size_t close = r_.closeParen(i);
        if (close >= n_) missing(n_, 907, "missing right parenthesis");
        on_ = {i + 1, close};
        i = close + 1;
        if (i >= n_) missing(i, 905, "missing keyword");
        while (i < n_) {
            expect(i, "WHEN");
            bool matched = !r_.isWord(i, "NOT");
            if (!matched) ++i;
            expect(i, "MATCHED");
            expect(i, "THEN");
            size_t end = findTopLevel(r_, i, n_, {"WHEN"});
            if (matched) matchedClause(i, end);
            else notMatchedClause(i, end);
            i = end;
        }
    }

    void matchedClause(size_t i, size_t end)
    {
        if (!set_.empty()) missing(i, 933, "SQL command not properly ended");
        expect(i, "UPDATE");
        expect(i, "SET");
        size_t setEnd = findTopLevel(r_, i, end, {"WHERE", "DELETE"});
        for (auto [b, e] : splitTopLevel(r_, i, setEnd, ",")) {
            size_t col = b;
            if (r_.isSym(b + 1, ".")) col = b + 2;
            if (!r_.isName(col)) missing(col, 904, "invalid identifier");
            if (!r_.isSym(col + 1, "=")) missing(col + 1, 927, "missing equal sign");
            set_.push_back({col, {col + 2, e}});
        }
        i = setEnd;
        if (r_.isWord(i, "WHERE")) {
            size_t e = findTopLevel(r_, i + 1, end, {"DELETE"});
            updateWhere_ = {i + 1, e};
            i = e;
        }
        if (r_.isWord(i, "DELETE")) {
            ++i;
            expect(i, "WHERE");
            deleteWhere_ = {i, end};
            i = end;
        }
        if (i != end) missing(i, 933, "SQL command not properly ended");
    }

    void notMatchedClause(size_t i, size_t end)
    {
        if (!values_.empty()) missing(i, 933, "SQL command not properly ended");
        expect(i, "INSERT");
        if (r_.isSym(i, "(")) {
            columns_ = {i, r_.closeParen(i) + 1};
            i = columns_.e;
        }
        expect(i, "VALUES");
        if (!r_.isSym(i, "(")) missing(i, 906, "missing left parenthesis");
        values_ = {i, std::min(r_.closeParen(i) + 1, end)};
        i = values_.e;
        if (r_.isWord(i, "WHERE")) {
            insertWhere_ = {i + 1, end};
            i = end;
        }
        if (i != end) missing(i, 933, "SQL command not properly ended");
    }

    // Oracle refuses to update what decides the match (a target column named in ON), and to
    // insert values of a target row, which the new row has not.
    void checkOnColumns()
    {
        std::string qualifier = alias_ != kNone ? r_.nameAt(alias_) : r_.nameAt(table_.e - 1);
        std::set<std::string> onColumns;
        for (size_t k = on_.b; k < on_.e; ++k) {
            if (!r_.isName(k) || r_.isSym(k + 1, "(") || (k > on_.b && r_.isSym(k - 1, "."))) continue;
            if (r_.isSym(k + 1, ".") && r_.isName(k + 2)) {
                if (r_.nameAt(k) == qualifier) onColumns.insert(r_.nameAt(k + 2));
                k += 2;
            } else {
                onColumns.insert(r_.nameAt(k));
            }
        }
        // the row being inserted has no target values yet
        for (size_t k = values_.empty() ? n_ : values_.b; k + 2 < values_.e && k < n_; ++k)
            if (r_.isName(k) && r_.isSym(k + 1, ".") && r_.isName(k + 2) && r_.nameAt(k) == qualifier &&
                !(k > 0 && r_.isSym(k - 1, ".")))
                missing(k, 38101, "Invalid column in the INSERT VALUES Clause: \"" + qualifier + "\".\"" + r_.nameAt(k + 2) + "\"");
        for (const Assignment& a : set_)
            if (onColumns.count(r_.nameAt(a.column)))
                missing(a.column, 38104,
                        "Columns referenced in the ON Clause cannot be updated: \"" + qualifier + "\".\"" + r_.nameAt(a.column) + "\"");
    }

    // Oracle takes the insert columns qualified by the target (t.col); SQLite wants bare names.
    void insertColumns(TokenBuilder& out) const
    {
        for (size_t k = columns_.b; k < columns_.e; ++k) {
            if (r_.isName(k) && r_.isSym(k + 1, ".") && r_.isName(k + 2)) ++k;
            else out.copy(r_, k, k + 1);
        }
    }

    // The target table, with its alias when `withAlias` and it has one.
    std::vector<WTok> target(bool withAlias) const
    {
        TokenBuilder t(r_.toks[table_.b].origin);
        t.copy(r_, table_.b, table_.e);
        if (withAlias && alias_ != kNone) t.sql("AS").copy(r_, alias_, alias_ + 1);
        return t.toks;
    }

    std::string targetRef() const { return r_.toks[alias_ != kNone ? alias_ : table_.e - 1].out; }

    Rewrite& r_;
    size_t n_;
    Range table_;
    size_t alias_ = kNone;
    std::vector<WTok> source_;
    Range on_, updateWhere_, deleteWhere_, columns_, values_, insertWhere_;
    std::vector<Assignment> set_;
};

}  // namespace

bool rewriteMerge(Rewrite& r)
{
    if (!r.isWord(0, "MERGE")) return false;
    MergeRewrite(r).run();
    return true;
}

}  // namespace tvx::oracle::sandbox
