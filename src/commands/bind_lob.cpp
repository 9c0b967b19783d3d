// VARIABLE, PRINT and LOB: declaring bind variables, showing them, and moving LOB content.
#include <array>

#include "commands/command_files.h"
#include "commands/console_commands.h"
#include "engine/bind_variables.h"
#include "engine/substitution.h"
#include "text/vx_str_utils.h"

namespace tvx {
namespace {

constexpr int kClob = kVariableClob;

// Text from the character position where word n begins.
std::string FromWord(const std::string& text, int n)
{
    return text.substr(Utf8ByteOffset(text, static_cast<size_t>(WordStart(text, n) - 1)));
}

// The text of a variable: a CLOB's content once a statement has filled its locator.
std::string VariableText(const TVariableData& data)
{
    if (data.DataType == kClob && data.Lob && data.Lob->isInitialized())
        return data.Lob->read();
    return data.Value.asText();
}

void WriteValueLines(TVxOracleScript& script, const TVariableData& data, bool named)
{
    if (data.DataType != kClob) {
        script.WriteLine("Значение:    " + data.Value.asText(), clNavy);
        return;
    }
    script.WriteLine(named ? "Значение: " : "Значение:    ", clNavy);
    script.WriteLine(VariableText(data), clDefault);
}

// --- VARIABLE -------------------------------------------------------------------------------

void AssignVariable(TVxOracleScript& script, const std::string& rest)
{
    std::string name = Trim(rest.substr(0, rest.find('=')));
    TVariableData* data = script.FindVariable(name);
    if (!data)
        return;
    std::string source = script.CurrentCommand->SourceText();
    size_t eq = source.find('=');
    std::string value = eq == std::string::npos ? std::string() : source.substr(eq + 1);
    data->Value = oracle::Value::text(Trim(DeleteChars(Trim(value), "\"")));
}

void DeclareVariable(TVxOracleScript& script, const std::string& name, const std::string& typeWord)
{
    static constexpr std::array<const char*, 6> kTypes = {"CHAR", "NCHAR", "VARCHAR", "VARCHAR2", "CLOB", "NUMBER"};
    bool known = false;
    for (const char* t : kTypes)
        known = known || EqualsIgnoreCase(typeWord, t);
    if (!known)
        throw ScriptError("Неизвестный тип переменной");
    const int type = TypeCode(typeWord);

    if (TVariableData* data = script.FindVariable(name)) {
        // Re-declared: only the type changes; the value and a locator already made stay.
        if (type == kClob)
            EnsureLob(script, *data);
        data->DataType = type;
        return;
    }
    TVariableData data;
    data.DataType = type;
    if (type == kClob)
        EnsureLob(script, data);
    script.Variables.emplace_back(name, std::move(data));
}

void ListVariables(TVxOracleScript& script)
{
    if (script.Variables.empty())
        throw ScriptError("Связываемые переменные не объявлены");
    script.WriteSpacer();
    for (const auto& [name, data] : script.Variables) {
        script.WriteLine("Переменная:  " + name, clNavy);
        script.WriteLine("Тип:         " + TypeName(data.DataType), clNavy);
    }
}

// --- LOB ------------------------------------------------------------------------------------

enum LobOption { loRead, loWrite, loSave, loLoad, loClear };

// Runs the query of a LOB command on the statement object and returns the LOB of column 0 of
// its first row.
std::shared_ptr<oracle::LobLocator> SelectLob(TVxOracleScript& script, const std::string& sql)
{
    if (sql.empty())
        throw ScriptError("SQL неопределён");
    oracle::Query& q = script.StatementQuery();
    q.close();
    q.deleteVariables();
    q.setSQL(sql);
    q.execute();
    if (q.recordCount() == 0)
        throw ScriptError("SQL запрос возвратил 0 строк");
    if (q.fieldCount() == 0 || !q.field(0).isLob())
        throw ScriptError("Первый столбец запроса не является LOB");
    std::shared_ptr<oracle::LobLocator> lob = q.fieldLob(0);
    if (!lob)
        throw ScriptError("Первый столбец запроса в первой строке пуст (NULL)");
    return lob;
}

// The CLOB variable named by word 3 of READ and WRITE.
TVariableData& ClobVariable(TVxOracleScript& script, const std::string& name)
{
    if (name.empty())
        throw ScriptError("Переменная неопределена");
    TVariableData* data = script.FindVariable(name);
    if (!data)
        throw ScriptError("Переменная " + name + " неопределена");
    if (data->DataType != kClob)
        throw ScriptError("Переменная " + name + " имеет тип не CLOB");
    return *data;
}

std::string FileName(const std::string& word)
{
    if (word.empty())
        throw ScriptError("Файл не определён");
    return word;
}

}  // namespace

void ExecuteVariable(TVxOracleScript& script)
{
    const std::string text = script.CurrentCommand->Text();
    const std::string rest = CollapseSpaces(UpperAscii(FromWord(text, 2)));
    if (rest.find('=') != std::string::npos)
        AssignVariable(script, rest);
    else if (std::string name = ExtractWord(2, text, " "); !name.empty())
        DeclareVariable(script, name, ExtractWord(3, text, " "));
    else
        ListVariables(script);
}

void ExecutePrint(TVxOracleScript& script)
{
    const std::string text = script.CurrentCommand->Text();
    const std::string word2 = ExtractWord(2, text, " ");
    if (word2.empty()) {
        for (const auto& [name, data] : script.Variables) {
            script.WriteSpacer();
            script.WriteLine("Переменная:  " + name, clNavy);
            WriteValueLines(script, data, false);
        }
        return;
    }
    if (word2.rfind("&FIELD(", 0) == 0) {
        script.WriteLine("Поле:  " + FieldName(script, word2), clNavy);
        script.WriteLine("Значение: " + FieldValue(script, word2), clNavy);
        return;
    }
    const int last = CountSpaces(text) + 1;
    for (int k = 2; k <= last; ++k) {
        script.WriteSpacer();
        const std::string word = ExtractWord(k, text, " ");
        for (const auto& [name, data] : script.Variables) {
            if (!EqualsIgnoreCase(name, word))
                continue;
            script.WriteLine("Переменная:  " + name, clNavy);
            WriteValueLines(script, data, true);
            break;
        }
    }
}

void ExecuteLob(TVxOracleScript& script)
{
    static constexpr std::array<const char*, 5> kOptions = {"READ", "WRITE", "SAVE", "LOAD", "CLEAR"};
    const std::string text = script.CurrentCommand->Text();
    const std::string word2 = ExtractWord(2, text, " ");
    const std::string word3 = ExtractWord(3, text, " ");
    int option = -1;
    for (size_t i = 0; i < kOptions.size(); ++i)
        if (word2 == kOptions[i])
            option = static_cast<int>(i);
    if (option < 0)
        throw ScriptError("Неизвестная опция \"" + word2 + "\" команды LOB");
    const std::string sql = ValueAfter(FromWord(text, option == loClear ? 3 : 4), "'", {"'"});

    switch (option) {
    case loRead: {
        TVariableData& data = ClobVariable(script, word3);
        auto lob = SelectLob(script, sql);
        data.Value = oracle::Value::text(lob->read());
        break;
    }
    case loWrite: {
        const std::string content = VariableText(ClobVariable(script, word3));
        auto lob = SelectLob(script, sql);
        lob->seek(0);
        lob->write(content);
        break;
    }
    case loSave: {
        const std::string file = FileName(word3);
        auto lob = SelectLob(script, sql);
        try {
            lob->saveToFile(ResolveFileToWrite(file));
        } catch (const oracle::OracleError&) {
            throw;
        } catch (const std::exception& e) {
            throw ScriptError(e.what());
        }
        script.WriteLine("Содержимое записано в файл", clNavy);
        break;
    }
    case loLoad: {
        const std::string file = FileName(word3);
        auto lob = SelectLob(script, sql);
        // Read whole before the LOB is touched: a file that cannot be read changes nothing.
        const std::string content = ReadFileToLoad(file, lob->kind() == oracle::LobKind::Clob);
        lob->seek(0);
        lob->write(content);
        lob->truncate();
        break;
    }
    case loClear: {
        auto lob = SelectLob(script, sql);
        lob->seek(0);
        lob->truncate();
        break;
    }
    }
    script.StatementQuery().close();
}

}  // namespace tvx
