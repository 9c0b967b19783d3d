// The event attribute functions of DDL triggers (ORA_SYSEVENT, ORA_DICT_OBJ_OWNER / NAME / TYPE,
// ORA_SQL_TXT) and their list type ORA_NAME_LIST_T: the event of the trigger firing, and outside
// one what Oracle answers there, NULL. ORA_SQL_TXT gives no lines of text.
#include "oracle/drivers/sandbox/plsql/supplied_args.h"

namespace tvx::oracle::sandbox::plsql {

const std::set<std::string>& ddlEventFunctions()
{
    static const std::set<std::string> names = {"ORA_SYSEVENT", "ORA_DICT_OBJ_OWNER", "ORA_DICT_OBJ_NAME", "ORA_DICT_OBJ_TYPE",
                                                "ORA_SQL_TXT"};
    return names;
}

std::optional<PlValue> ddlEventAttribute(Engine& e, const NamePart& call)
{
    if (!ddlEventFunctions().count(call.name)) return std::nullopt;
    if (call.name != "ORA_SQL_TXT") {
        if (call.call && !call.args.empty()) e.raise(6550, "PLS-00306: wrong number or types of arguments in call to '" + call.name + "'");
        const DdlEvent* ev = currentDdlEvent(e);
        if (!ev) return PlValue();
        const std::string& v = call.name == "ORA_SYSEVENT"         ? ev->event
                               : call.name == "ORA_DICT_OBJ_OWNER" ? ev->owner
                               : call.name == "ORA_DICT_OBJ_NAME"  ? ev->name
                                                                   : ev->objectType;
        return v.empty() ? PlValue() : PlValue::text(v);
    }
    if (call.args.size() != 1) e.raise(6550, "PLS-00306: wrong number or types of arguments in call to 'ORA_SQL_TXT'");
    Args(e, call, {"SQL_TEXT"}).out(0, PlValue());
    return PlValue::integer(0);
}

}  // namespace tvx::oracle::sandbox::plsql
