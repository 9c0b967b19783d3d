// The compiler's semantic pass over a parsed unit: names, types and embedded SQL are resolved
// against the unit's own declarations and the schema, as CREATE (and an anonymous block before
// it runs) compiles them.
#pragma once

#include <string>
#include <vector>

#include "oracle/drivers/sandbox/plsql/ast.h"

namespace tvx::oracle::sandbox::plsql {

class Engine;

struct CompileError {
    size_t offset;     // byte offset in the unit's text
    std::string text;  // "PLS-00201: identifier 'X' must be declared", "PL/SQL: Statement ignored"
};

// The errors of `u` (parsed already) for the schema `owner`, in the order of their places.
std::vector<CompileError> checkUnit(Engine& engine, const std::string& owner, const Unit& u);

// True for a package SYS supplies in the sandbox (DBMS_OUTPUT, UTL_RAW ...).
bool isSuppliedPackage(const std::string& name);

}  // namespace tvx::oracle::sandbox::plsql
