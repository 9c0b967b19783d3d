#include "oracle/drivers/sandbox/plsql/bulk_collect.h"

#include "oracle/drivers/sandbox/plsql/compact_rows.h"

namespace tvx::oracle::sandbox::plsql {

BulkTarget::BulkTarget(Engine& e, const Expr& target, std::vector<std::string> names)
    : e_(e), target_(target), names_(std::move(names))
{
    // a collection of records takes the columns by position, under its own field names
    const PlValue* v = e.lvalue(target);
    const Collection* c = v ? v->coll() : nullptr;
    if (c && c->element && c->element->base == TypeSpec::Base::Record && c->element->fields.size() == names_.size()) {
        for (size_t k = 0; k < names_.size(); ++k) names_[k] = c->element->fields[k].first;
    }
}

void BulkTarget::add(std::vector<PlValue> row)
{
    ++count_;
    bool record = row.size() > 1;
    if (!compact_ && items_.empty() && count_ == 1 && (!record || names_.size() == row.size()))
        compact_ = std::make_shared<CompactRows>(record ? names_ : std::vector<std::string>{});
    if (compact_ && compact_->append(row)) return;
    if (compact_) {
        // a value compact rows cannot hold: what came so far and the rest become elements
        for (size_t r = 0; r < compact_->size(); ++r) items_.emplace_hint(items_.end(), static_cast<int64_t>(r + 1), compact_->element(r));
        compact_.reset();
    }
    PlValue v;
    if (record) {
        auto rec = std::make_shared<Record>();
        rec->names = names_;
        rec->values = std::move(row);
        v = PlValue::record(std::move(rec));
    } else {
        v = std::move(row.at(0));
    }
    items_.emplace_hint(items_.end(), count_, std::move(v));
}

void BulkTarget::finish()
{
    PlValue* dst = e_.lvalue(target_);
    const Collection* old = dst->coll();
    if (!old) e_.raise(6550, "PLS-00497: cannot mix between single row and multi-row (BULK) in INTO list");
    auto c = std::make_shared<Collection>();
    c->byText = old->byText;
    c->dense = old->dense;
    c->typeName = old->typeName;
    c->element = old->element;
    if (compact_) c->setCompact(std::move(compact_));
    else c->items() = std::move(items_);
    *dst = PlValue::collection(std::move(c));
}

long long collectRows(Engine& e, CursorState& cs, const std::vector<ExprPtr>& into)
{
    std::vector<BulkTarget> targets;
    targets.reserve(into.size());
    for (const ExprPtr& t : into) targets.emplace_back(e, *t, into.size() == 1 ? cs.columns : std::vector<std::string>{});
    long long n = 0;
    std::vector<PlValue> row;
    try {
        for (; e.fetchRow(cs, row); ++n) {
            if (targets.size() == 1) {
                targets[0].add(std::move(row));
                continue;
            }
            if (row.size() < targets.size()) e.raise(6550, "PLS-00394: wrong number of values in the INTO list of a FETCH statement");
            for (size_t t = 0; t < targets.size(); ++t) targets[t].add({std::move(row[t])});
        }
    } catch (...) {
        e.closeCursor(cs);
        throw;
    }
    e.closeCursor(cs);
    for (BulkTarget& t : targets) t.finish();
    return n;
}

long long bulkCollect(Engine& e, const Unit& u, const SqlText& q)
{
    e.checkMutating(u, q.begin, q.end);
    std::vector<BindVariable> binds;
    std::string sql = e.sqlFor(u, q, binds);
    CursorState cs;
    e.openCursor(cs, sql, binds);
    return collectRows(e, cs, q.into);
}

}  // namespace tvx::oracle::sandbox::plsql
