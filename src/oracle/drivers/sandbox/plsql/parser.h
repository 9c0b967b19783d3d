// Parses the text of PL/SQL units and anonymous blocks into the tree of ast.h.
#pragma once

#include <memory>
#include <string>

#include "oracle/drivers/sandbox/plsql/ast.h"

namespace tvx::oracle::sandbox::plsql {

// A syntax error at a byte offset of the text. `text` is the whole PLS- message.
struct ParseError {
    size_t offset;
    std::string text;
};

// How deep blocks, IFs, loops and parentheses may nest: deeper texts fail with PLS-00123
// instead of exhausting the stack.
constexpr int kMaxNesting = 255;

// `type`: BLOCK, PROCEDURE, FUNCTION, PACKAGE, PACKAGE BODY, TYPE, TYPE BODY, TRIGGER. Throws ParseError.
std::unique_ptr<Unit> parseUnit(const std::string& type, const std::string& text);

// The expression written in tokens [begin, end) of a parsed unit. Throws ParseError.
ExprPtr parseExpression(const Unit& u, size_t begin, size_t end);

}  // namespace tvx::oracle::sandbox::plsql
