// The types of supplied packages and of SYS that code declares its variables with:
// SYS.ODCIVARCHAR2LIST and its kin, ORA_NAME_LIST_T, DBMS_UTILITY's and DBMS_SQL's arrays, UTL_FILE.FILE_TYPE.
#include "oracle/drivers/sandbox/plsql/runtime.h"

namespace tvx::oracle::sandbox::plsql {
namespace {

TypePtr scalar(TypeSpec::Base base, int length = 0)
{
    auto t = std::make_shared<TypeSpec>();
    t->base = base;
    t->length = length;
    return t;
}

// A VARRAY (dense) or an INDEX BY table of `element`.
TypePtr tableOf(TypePtr element, bool dense, bool byText = false)
{
    auto t = std::make_shared<TypeSpec>();
    t->base = TypeSpec::Base::Table;
    t->element = std::move(element);
    t->dense = dense;
    t->indexByText = byText;
    return t;
}

std::map<std::string, TypePtr> makeTypes()
{
    using B = TypeSpec::Base;
    std::map<std::string, TypePtr> m;
    for (const char* owner : {"SYS.", ""}) {
        m[std::string(owner) + "ODCIVARCHAR2LIST"] = tableOf(scalar(B::Text, 4000), true);
        m[std::string(owner) + "ODCINUMBERLIST"] = tableOf(scalar(B::Number), true);
        m[std::string(owner) + "ODCIDATELIST"] = tableOf(scalar(B::Date), true);
        m[std::string(owner) + "ODCIRAWLIST"] = tableOf(scalar(B::Text, 2000), true);
        // DBMS_OUTPUT.GET_LINES's array, a public type scripts use as a list of lines
        m[std::string(owner) + "DBMSOUTPUT_LINESARRAY"] = tableOf(scalar(B::Text, 32767), true);
        // the lists DDL triggers' event attribute functions fill
        m[std::string(owner) + "ORA_NAME_LIST_T"] = tableOf(scalar(B::Text, 64), true);
    }
    for (const char* n : {"UNCL_ARRAY", "NAME_ARRAY", "LNAME_ARRAY"}) m[std::string("DBMS_UTILITY.") + n] = tableOf(scalar(B::Text, 4000), false);
    m["DBMS_UTILITY.NUMBER_ARRAY"] = tableOf(scalar(B::Number), false);
    m["DBMS_SQL.VARCHAR2_TABLE"] = tableOf(scalar(B::Text, 2000), false);
    m["DBMS_SQL.VARCHAR2A"] = tableOf(scalar(B::Text, 32767), false);
    m["DBMS_SQL.VARCHAR2S"] = tableOf(scalar(B::Text, 256), false);
    m["DBMS_SQL.NUMBER_TABLE"] = tableOf(scalar(B::Number), false);
    m["DBMS_SQL.DATE_TABLE"] = tableOf(scalar(B::Date), false);
    auto desc = std::make_shared<TypeSpec>();
    desc->base = B::Record;
    for (const char* f : {"COL_TYPE", "COL_MAX_LEN"}) desc->fields.emplace_back(f, scalar(B::Integer));
    desc->fields.emplace_back("COL_NAME", scalar(B::Text, 32767));
    desc->fields.emplace_back("COL_NAME_LEN", scalar(B::Integer));
    desc->fields.emplace_back("COL_SCHEMA_NAME", scalar(B::Text, 32767));
    for (const char* f : {"COL_SCHEMA_NAME_LEN", "COL_PRECISION", "COL_SCALE", "COL_CHARSETID", "COL_CHARSETFORM"})
        desc->fields.emplace_back(f, scalar(B::Integer));
    desc->fields.emplace_back("COL_NULL_OK", scalar(B::Boolean));
    for (const char* n : {"DESC_REC", "DESC_REC2", "DESC_REC3"}) m[std::string("DBMS_SQL.") + n] = desc;
    for (const char* n : {"DESC_TAB", "DESC_TAB2", "DESC_TAB3"}) m[std::string("DBMS_SQL.") + n] = tableOf(desc, false);
    auto file = std::make_shared<TypeSpec>();
    file->base = B::Record;
    file->fields = {{"ID", scalar(B::Integer)}, {"DATATYPE", scalar(B::Integer)}, {"BYTE_MODE", scalar(B::Boolean)}};
    m["UTL_FILE.FILE_TYPE"] = file;
    return m;
}

}  // namespace

TypePtr suppliedType(const std::string& dotted)
{
    static const std::map<std::string, TypePtr> types = makeTypes();
    auto it = types.find(dotted);
    return it == types.end() ? nullptr : it->second;
}

}  // namespace tvx::oracle::sandbox::plsql
