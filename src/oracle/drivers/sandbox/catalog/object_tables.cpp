#include "oracle/drivers/sandbox/catalog/object_tables.h"

#include "oracle/drivers/sandbox/sql/sql_lexer.h"
#include "oracle/driver.h"

namespace tvx::oracle::sandbox {

std::optional<std::string> expandObjectTable(const std::string& sql, const std::function<std::string(const std::string&)>& columns)
{
    size_t lead = sql.find_first_not_of(" \t\r\n");
    if (lead == std::string::npos || sql.size() < lead + 6 || (sql[lead] != 'C' && sql[lead] != 'c')) return std::nullopt;
    TokenList list = tokenize(sql);
    const std::vector<Token>& t = list.tokens;
    if (t.size() < 5 || !t[0].is("CREATE") || !t[1].is("TABLE")) return std::nullopt;
    size_t of = t[3].sym(".") ? 5 : 3;
    if (of + 1 >= t.size() || !t[of].is("OF")) return std::nullopt;
    size_t type = of + 1, end = type + 1;
    std::string name = t[type].text;
    if (t[end].sym(".") && end + 1 < t.size()) {
        name += "." + t[end + 1].text;
        end += 2;
    }
    std::string cols = columns(name);
    if (cols.empty()) throw OracleError::ora(902, "invalid datatype", static_cast<int>(charOffset(sql, t[type].begin)));
    std::string out = sql.substr(0, t[of].begin) + "(" + cols;
    size_t rest = t[end - 1].end;
    if (t[end].sym("(")) {
        // the constraints of an object table's (...) list join the columns
        out += ", ";
        rest = t[end].end;
    } else {
        out += ")";
    }
    return out + sql.substr(rest);
}

}  // namespace tvx::oracle::sandbox
