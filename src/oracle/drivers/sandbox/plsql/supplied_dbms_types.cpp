// DBMS_TYPES: the type codes ANYDATA and ANYTYPE describe values by, with Oracle's numbers, and
// the status codes of its calls; DBMS_SQL's codes of column types (DESCRIBE_COLUMNS' COL_TYPE).
#include "oracle/drivers/sandbox/plsql/runtime.h"

namespace tvx::oracle::sandbox::plsql {

const std::map<std::string, int>& dbmsTypesConstants()
{
    static const std::map<std::string, int> codes = {
        {"TYPECODE_DATE", 12},         {"TYPECODE_NUMBER", 2},       {"TYPECODE_RAW", 95},
        {"TYPECODE_CHAR", 96},         {"TYPECODE_VARCHAR2", 9},     {"TYPECODE_VARCHAR", 1},
        {"TYPECODE_MLSLABEL", 105},    {"TYPECODE_BLOB", 113},       {"TYPECODE_BFILE", 114},
        {"TYPECODE_CLOB", 112},        {"TYPECODE_CFILE", 115},      {"TYPECODE_TIMESTAMP", 187},
        {"TYPECODE_TIMESTAMP_TZ", 188}, {"TYPECODE_TIMESTAMP_LTZ", 232}, {"TYPECODE_INTERVAL_YM", 189},
        {"TYPECODE_INTERVAL_DS", 190}, {"TYPECODE_REF", 110},        {"TYPECODE_OBJECT", 108},
        {"TYPECODE_VARRAY", 247},      {"TYPECODE_TABLE", 248},      {"TYPECODE_NAMEDCOLLECTION", 122},
        {"TYPECODE_OPAQUE", 58},       {"TYPECODE_NCHAR", 286},      {"TYPECODE_NVARCHAR2", 287},
        {"TYPECODE_NCLOB", 288},       {"TYPECODE_BFLOAT", 100},     {"TYPECODE_BDOUBLE", 101},
        {"TYPECODE_UROWID", 104},      {"SUCCESS", 0},               {"NO_DATA", 1403},
    };
    return codes;
}

const std::map<std::string, int>& dbmsSqlTypeConstants()
{
    static const std::map<std::string, int> codes = {
        {"VARCHAR2_TYPE", 1},       {"NUMBER_TYPE", 2},          {"LONG_TYPE", 8},
        {"ROWID_TYPE", 11},         {"DATE_TYPE", 12},           {"RAW_TYPE", 23},
        {"LONG_RAW_TYPE", 24},      {"CHAR_TYPE", 96},           {"BINARY_FLOAT_TYPE", 100},
        {"BINARY_BOUBLE_TYPE", 101}, {"MLSLABEL_TYPE", 106},     {"USER_DEFINED_TYPE", 109},
        {"REF_TYPE", 111},          {"CLOB_TYPE", 112},          {"BLOB_TYPE", 113},
        {"BFILE_TYPE", 114},        {"TIMESTAMP_TYPE", 180},     {"TIMESTAMP_WITH_TZ_TYPE", 181},
        {"INTERVAL_YEAR_TO_MONTH_TYPE", 182}, {"INTERVAL_DAY_TO_SECOND_TYPE", 183}, {"UROWID_TYPE", 208},
        {"TIMESTAMP_WITH_LOCAL_TZ_TYPE", 231},
    };
    return codes;
}

bool typeCode(const std::map<std::string, int>& codes, const std::string& name, PlValue& r)
{
    auto it = codes.find(name);
    if (it == codes.end()) return false;
    r = PlValue::integer(it->second);
    return true;
}

}  // namespace tvx::oracle::sandbox::plsql
