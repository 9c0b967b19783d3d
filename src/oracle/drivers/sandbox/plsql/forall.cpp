// FORALL: its DML once per index of a range, of a collection's indexes (INDICES OF) or of the
// values a collection holds (VALUES OF); each round's rows for SQL%BULK_ROWCOUNT, and with SAVE
// EXCEPTIONS the rounds that failed, reported together as ORA-24381 at the end.
#include "oracle/drivers/sandbox/plsql/runtime.h"

namespace tvx::oracle::sandbox::plsql {

long long& sqlRowCountRef(Engine& e);

namespace {

std::vector<int64_t> indexes(Engine& e, const Stmt& s)
{
    std::vector<int64_t> out;
    if (s.bounds == Stmt::Bounds::Range) {
        PlValue lo = e.eval(*s.low), hi = e.eval(*s.high);
        if (lo.isNull() || hi.isNull()) e.raiseValueError(": NULL value in the FOR loop range");
        for (int64_t k = lo.asInteger(); k <= hi.asInteger(); ++k) out.push_back(k);
        return out;
    }
    PlValue c = e.eval(*s.collection);
    if (!c.coll()) e.raise(6550, "PLS-00306: wrong number or types of arguments in call to 'FORALL'");
    if (!c.coll()->initialized) e.raise(6531, "Reference to uninitialized collection");
    std::optional<int64_t> lo, hi;
    if (s.low) lo = e.eval(*s.low).asInteger(), hi = e.eval(*s.high).asInteger();
    c.coll()->forEach([&](const CollectionKey& key, const PlValue& value) {
        if (s.bounds == Stmt::Bounds::ValuesOf) {
            if (value.isNull()) e.raise(22160, "element at index [" + std::to_string(std::get<int64_t>(key)) + "] does not exist");
            out.push_back(value.asInteger());
            return;
        }
        const auto* k = std::get_if<int64_t>(&key);
        if (!k) e.raise(6550, "PLS-00657: Implementation restriction: bulk SQL with associative arrays with VARCHAR2 key is not supported.");
        if ((!lo || *k >= *lo) && (!hi || *k <= *hi)) out.push_back(*k);
    });
    return out;
}

}  // namespace

Flow runForall(Engine& e, const Stmt& s)
{
    std::vector<int64_t> rounds = indexes(e, s);
    Scope scope;
    scope.parent = e.frame().scope;
    scope.package = scope.parent ? scope.parent->package : nullptr;
    Entry& var = scope.names[s.var];
    var.var.constant = true;
    struct Restore {
        Frame& f;
        Scope* s;
        ~Restore() { f.scope = s; }
    } restore{e.frame(), scope.parent};
    e.frame().scope = &scope;
    if (forallInsertAtOnce(e, *s.body[0], s.var, var.var, rounds)) return Flow::Normal;
    e.bulkRowCounts_.assign(rounds.size(), 0);
    e.bulkExceptions_.clear();
    long long rows = 0;
    for (size_t k = 0; k < rounds.size(); ++k) {
        var.var.value = PlValue::integer(rounds[k]);
        try {
            e.exec(*s.body[0]);
        } catch (PlError& err) {
            sqlRowCountRef(e) = rows;
            if (!s.saveExceptions) throw;
            e.bulkExceptions_.emplace_back(static_cast<long long>(k + 1), err.code);
            continue;
        }
        e.bulkRowCounts_[k] = std::max(0LL, e.sqlRowCount());
        rows += e.bulkRowCounts_[k];
    }
    sqlRowCountRef(e) = rows;
    if (!e.bulkExceptions_.empty()) e.raise(24381, "error(s) in array DML");
    return Flow::Normal;
}

PlValue bulkAttribute(Engine& e, const Expr& a)
{
    auto index = [&](size_t size) -> size_t {
        if (a.kids.empty()) e.raise(6550, "PLS-00306: wrong number or types of arguments in call to '" + a.attribute + "'");
        int64_t i = e.eval(*a.kids[0]).asInteger();
        if (i < 1 || static_cast<size_t>(i) > size) e.raise(1403, "no data found");
        return static_cast<size_t>(i - 1);
    };
    if (a.attribute == "BULK_ROWCOUNT") return PlValue::integer(e.bulkRowCounts_[index(e.bulkRowCounts_.size())]);
    if (a.attribute != "BULK_EXCEPTIONS") e.raise(6550, "PLS-00208: identifier '" + a.attribute + "' is not a legal cursor attribute");
    if (a.op == "COUNT" && a.kids.empty()) return PlValue::integer(static_cast<int64_t>(e.bulkExceptions_.size()));
    const auto& [round, code] = e.bulkExceptions_[index(e.bulkExceptions_.size())];
    if (a.op == "ERROR_INDEX") return PlValue::integer(round);
    if (a.op == "ERROR_CODE") return PlValue::integer(code);
    e.raise(6550, "PLS-00302: component '" + a.op + "' must be declared");
}

}  // namespace tvx::oracle::sandbox::plsql
