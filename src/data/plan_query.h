// The execution plan of a statement, worked out with EXPLAIN PLAN without running it: before
// release 10 from plan_table by a hierarchical query, from release 10 on by DBMS_XPLAN.
#pragma once

#include <string>
#include <vector>

namespace tvx {

namespace oracle { class Session; }

// Appends the plan's lines to `lines` (on the engine's run thread: it calls the server).
// Throws oracle::OracleError; the lines added before the failure stay.
void ExplainPlan(oracle::Session& session, int serverVersion, const std::string& statement,
                 std::vector<std::string>& lines);

}  // namespace tvx
