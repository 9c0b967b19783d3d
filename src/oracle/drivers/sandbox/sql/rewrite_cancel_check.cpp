// UPDATE, DELETE and INSERT ... SELECT check for a break once per row (SBX_GO), failing with an
// ordinary error: an interrupt would roll back the whole transaction.
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

class CancelCheck {
public:
    explicit CancelCheck(Rewrite& r) : r_(r), o_(r.toks.back().originEnd), d_(tokenDepths(r)), tail_(r.toks.size())
    {
        // the check goes before a RETURNING list, which ends the statement in SQLite
        for (size_t i = 1; i < r_.toks.size(); ++i)
            if (d_[i] == 0 && r_.isWord(i, "RETURNING")) { tail_ = i; break; }
    }

    void run()
    {
        if (r_.isWord(0, "UPDATE") || r_.isWord(0, "DELETE")) changeRows();
        else if (r_.isWord(0, "INSERT")) insertRows();
    }

private:
    WTok word(const char* w) const { return WTok{TokenKind::Word, w, w, o_, o_}; }
    WTok sym(const char* s) const { return WTok{TokenKind::Symbol, s, s, o_, o_}; }

    void insertAt(size_t at, std::initializer_list<WTok> more)
    {
        r_.toks.insert(r_.toks.begin() + static_cast<long>(at), more);
        tail_ += more.size();
    }
    void append(std::initializer_list<WTok> more) { insertAt(tail_, more); }

    void changeRows()
    {
        size_t where = tail_;
        for (size_t i = 0; i < tail_; ++i)
            if (d_[i] == 0 && r_.isWord(i, "WHERE")) { where = i; break; }
        if (where == tail_) {
            append({word("WHERE"), word("SBX_GO()")});
            return;
        }
        insertAt(where + 1, {sym("(")});
        append({sym(")"), word("AND"), word("SBX_GO()")});
    }

    void insertRows()
    {
        for (size_t i = 1; i < tail_; ++i) {
            if (d_[i] == 0 && (r_.isWord(i, "SELECT") || r_.isWord(i, "WITH"))) {
                insertAt(i, {word("SELECT"), sym("*"), word("FROM"), sym("(")});
                append({sym(")"), word("WHERE"), word("SBX_GO()")});
                return;
            }
            if (d_[i] == 0 && r_.isWord(i, "VALUES")) return;
        }
    }

    Rewrite& r_;
    size_t o_;
    std::vector<int> d_;
    size_t tail_;
};

}  // namespace

void addCancelCheck(Rewrite& r)
{
    if (!r.toks.empty()) CancelCheck(r).run();
}

}  // namespace tvx::oracle::sandbox
