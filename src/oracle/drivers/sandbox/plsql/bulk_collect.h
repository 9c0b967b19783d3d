// BULK COLLECT: rows into collections as they are fetched, held compactly while they are
// scalars, so a million rows never exist as a million records on the way.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "oracle/drivers/sandbox/plsql/runtime.h"

namespace tvx::oracle::sandbox::plsql {

class CompactRows;

// The rows going into one target. A row of several values is a record of `names`; a row of
// one value is the element itself.
class BulkTarget {
public:
    BulkTarget(Engine& e, const Expr& target, std::vector<std::string> names);
    void add(std::vector<PlValue> row);
    // The target collection becomes the rows (its type kept).
    void finish();

private:
    Engine& e_;
    const Expr& target_;
    std::vector<std::string> names_;
    std::shared_ptr<CompactRows> compact_;
    Collection::Items items_;  // from the first row compact rows cannot hold
    int64_t count_ = 0;
};

// Every row of the open cursor `cs` into `into`, then the cursor closed; returns the rows' count.
long long collectRows(Engine& e, CursorState& cs, const std::vector<ExprPtr>& into);
// SELECT ... BULK COLLECT INTO of q; returns the rows' count.
long long bulkCollect(Engine& e, const Unit& u, const SqlText& q);

}  // namespace tvx::oracle::sandbox::plsql
