// DBMS_ASSERT: the checks code makes before it puts a name or a literal into dynamic SQL.
#include <cctype>

#include "oracle/drivers/sandbox/plsql/supplied_args.h"

namespace tvx::oracle::sandbox::plsql {
namespace {

bool simpleName(const std::string& s)
{
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.size() > 2 && s.find('"', 1) == s.size() - 1;
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$' && c != '#') return false;
    return true;
}

// name[.name...] with blanks around the parts allowed
bool qualifiedName(const std::string& s)
{
    size_t from = 0;
    while (true) {
        size_t dot = from;
        for (bool quoted = false; dot < s.size() && (quoted || s[dot] != '.'); ++dot)
            if (s[dot] == '"') quoted = !quoted;
        std::string part = s.substr(from, dot - from);
        size_t b = part.find_first_not_of(' '), e = part.find_last_not_of(' ');
        if (b == std::string::npos || !simpleName(part.substr(b, e - b + 1))) return false;
        if (dot >= s.size()) return true;
        from = dot + 1;
    }
}

std::string enquoted(Engine& e, const std::string& s, bool upper)
{
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
        if (s.find('"', 1) != s.size() - 1) e.raise(44003, "invalid SQL name");
        return s;
    }
    if (s.find('"') != std::string::npos) e.raise(44003, "invalid SQL name");
    return "\"" + (upper ? upperAscii(s) : s) + "\"";
}

}  // namespace

bool dbmsAssert(Engine& e, const std::string& proc, const NamePart& p, PlValue& r)
{
    Args a(e, p, {"STR", "CAPITALIZE"});
    PlValue v = a.value(0);
    std::string s = v.asText();
    if (proc == "NOOP") r = v;
    else if (proc == "SIMPLE_SQL_NAME") {
        std::string t = s.substr(s.find_first_not_of(' ') == std::string::npos ? 0 : s.find_first_not_of(' '));
        while (!t.empty() && t.back() == ' ') t.pop_back();
        if (!simpleName(t)) e.raise(44003, "invalid SQL name");
        r = v;
    } else if (proc == "QUALIFIED_SQL_NAME" || proc == "SQL_OBJECT_NAME" || proc == "SCHEMA_NAME") {
        if (!qualifiedName(s)) e.raise(proc == "QUALIFIED_SQL_NAME" ? 44004 : proc == "SCHEMA_NAME" ? 44001 : 44002,
                                       proc == "QUALIFIED_SQL_NAME" ? "invalid qualified SQL name"
                                       : proc == "SCHEMA_NAME"      ? "invalid schema"
                                                                    : "invalid object name");
        r = v;
    } else if (proc == "ENQUOTE_NAME") {
        PlValue cap = a.value(1);
        r = PlValue::text(enquoted(e, s, cap.isNull() || cap.asBool()));
    } else if (proc == "ENQUOTE_LITERAL") {
        // a quote inside must come doubled already
        std::string inner = s.size() >= 2 && s.front() == '\'' && s.back() == '\'' ? s.substr(1, s.size() - 2) : s;
        for (size_t k = 0; k < inner.size(); ++k)
            if (inner[k] == '\'' && (k + 1 >= inner.size() || inner[++k] != '\'')) e.raise(6502, "PL/SQL: numeric or value error");
        r = PlValue::text("'" + inner + "'");
    } else {
        return false;
    }
    return true;
}

}  // namespace tvx::oracle::sandbox::plsql
