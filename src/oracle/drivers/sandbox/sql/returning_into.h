// DML ... RETURNING exprs INTO :a, :b run as a plain statement: the values of the one row it
// changed go into the bind variables, as in a command-line SQL console.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "oracle/driver.h"

namespace tvx::oracle::sandbox {

class SandboxConnection;
struct Cursor;

struct ReturningInto {
    std::string sql;                   // the statement without its INTO list
    std::vector<std::string> targets;  // the bind variables' names, upper-case, without ':'
};

// Finds a top-level RETURNING ... INTO of bind variables in an INSERT, UPDATE or DELETE.
std::optional<ReturningInto> splitReturningInto(const std::string& sql);

// Runs the statement; more than one returned row fails (ORA-01422) and undoes it, none leaves
// the targets NULL.
StatementResult executeReturningInto(SandboxConnection& c, const ReturningInto& r, std::vector<BindVariable>& binds,
                                     Cursor& cursor);

}  // namespace tvx::oracle::sandbox
