// Binding declared variables into the statements that name them, and reading back what the
// statement left in them.
#include "engine/bind_variables.h"

#include <charconv>

#include "engine/oracle_script.h"
#include "text/vx_str_utils.h"

namespace tvx {
namespace {

constexpr int kClob = kVariableClob;
constexpr int kNumber = kVariableNumber;

// A NUMBER is bound as an integer: a value assigned by VARIABLE name = 42 is text until then.
oracle::Value BindValue(const TVariableData& data)
{
    const oracle::Value& v = data.Value;
    if (v.isNull())
        return oracle::Value::null();
    if (data.DataType == kNumber && v.kind() == oracle::Value::Kind::Text) {
        std::string t = Trim(v.asText());
        const char* first = t.data() + (!t.empty() && t[0] == '+' ? 1 : 0);
        int64_t n = 0;
        auto [end, ec] = std::from_chars(first, t.data() + t.size(), n);
        if (ec == std::errc() && end == t.data() + t.size() && first != end)
            return oracle::Value::integer(n);
    }
    return v;
}

}  // namespace

const std::shared_ptr<oracle::LobLocator>& EnsureLob(TVxOracleScript& script, TVariableData& data)
{
    if (!data.Lob)
        data.Lob = script.ConnectedSession().createLob(oracle::LobKind::Clob);
    return data.Lob;
}

void BindVariables(TVxOracleScript& script, oracle::Query& target, const std::string& text)
{
    if (script.Variables.empty())
        return;  // nothing declared, nothing to bind
    for (const std::string& name : oracle::Query::findVariables(text)) {
        TVariableData* data = script.FindVariable(name);
        if (!data)
            continue;  // left to the server, which reports the missing bind
        target.declareVariable(name, DriverTypeCode(data->DataType));
        if (data->DataType == kClob)
            target.setComplexVariable(name, EnsureLob(script, *data));
        else
            target.setVariable(name, BindValue(*data));
    }
}

void ReadBackVariables(TVxOracleScript& script, oracle::Query& target)
{
    for (int i = 0; i < target.variableCount(); ++i) {
        TVariableData* data = script.FindVariable(target.variableName(i).substr(1));
        // A CLOB's locator was bound itself and already holds what the statement put there.
        if (data && data->DataType != kClob)
            data->Value = target.variableValue(i);
    }
}

}  // namespace tvx
