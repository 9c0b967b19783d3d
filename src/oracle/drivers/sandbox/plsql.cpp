#include "oracle/drivers/sandbox/plsql.h"

#include "oracle/drivers/sandbox/plsql/parser.h"
#include "oracle/drivers/sandbox/plsql/runtime.h"
#include "oracle/drivers/sandbox/sandbox_connection.h"

namespace tvx::oracle::sandbox {

plsql::Engine& SandboxConnection::plsqlEngine()
{
    if (!plsql_) plsql_ = std::make_shared<plsql::Engine>(*this);
    return *plsql_;
}

std::vector<PlsqlSyntaxError> checkUnitSource(const std::string& type, const std::string& source)
{
    try {
        plsql::parseUnit(type, source);
    } catch (const plsql::ParseError& e) {
        auto [line, col] = plsql::lineAndColumn(source, e.offset);
        return {PlsqlSyntaxError{line, col, e.text}};
    }
    return {};
}

void runPlsqlBlock(SandboxConnection& connection, const std::string& text, std::vector<BindVariable>& binds)
{
    auto toks = tokenize(text).tokens;
    if (!toks.empty() && toks[0].is("CALL")) {
        // CALL p(args): the call alone, as a block
        std::string body = "BEGIN " + text.substr(toks[1].begin) + "; END;";
        connection.plsqlEngine().runBlock(body, binds);
        return;
    }
    connection.plsqlEngine().runBlock(text, binds);
}

}  // namespace tvx::oracle::sandbox
