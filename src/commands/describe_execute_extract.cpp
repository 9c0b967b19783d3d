// DESCRIBE, EXECUTE and EXTRACT: short commands turned into a dictionary query or a PL/SQL call.
#include <charconv>

#include "commands/command_files.h"
#include "commands/console_commands.h"
#include "text/vx_str_utils.h"

namespace tvx {
namespace {

const std::string kDescribeSql =
    "SELECT   c.column_name \"Столбец\",\r\n"
    "         DECODE (c.nullable, 'N', 'NOT NULL', '') \"NULL?\",\r\n"
    "         c.data_type || '(' || c.data_length || ')' \"Тип\",\r\n"
    "         (SELECT comments\r\n"
    "            FROM dba_col_comments\r\n"
    "           WHERE owner = c.owner AND table_name = c.table_name\r\n"
    "                 AND column_name = c.column_name) \"Коментарий\"\r\n"
    "    FROM dba_tab_columns c\r\n"
    "   WHERE owner LIKE NVL (:1, '%') AND table_name LIKE :2\r\n"
    "ORDER BY column_id";

const std::string kExtractSql =
    "SELECT   line, text, owner, type    FROM dba_source   WHERE type LIKE NVL (:1, '%') AND         "
    "owner LIKE NVL (:2, '%') AND name = :3 ORDER BY 1";

// An empty text binds as null.
oracle::Value TextOrNull(const std::string& s)
{
    return s.empty() ? oracle::Value::null() : oracle::Value::text(s);
}

[[noreturn]] void UnknownExtractOption(const std::string& words)
{
    throw ScriptError("Неизвестная опция \"" + words + "\" команды EXTRACT");
}

// What EXTRACT asks for: the type (empty for any), the object word, and the file to append to
// (empty for the output document).
struct ExtractRequest {
    std::string type;
    std::string object;
    std::string file;
};

ExtractRequest ParseExtract(const std::string& text)
{
    const std::string word2 = ExtractWord(2, text, " ");
    if (word2 != "DDL")
        UnknownExtractOption(word2);

    ExtractRequest r;
    const std::string word3 = ExtractWord(3, text, " ");
    int e = 3;
    if (word3 == "PROCEDURE" || word3 == "FUNCTION" || word3 == "TYPE") {
        r.type = word3;
        e = 4;
    } else if (word3 == "PACKAGE") {
        const bool body = ExtractWord(4, text, " ") == "BODY";
        r.type = body ? "PACKAGE BODY" : "PACKAGE";
        e = body ? 5 : 4;
    }
    r.object = ExtractWord(e, text, " ");

    const std::string target = JoinWords(text, {e + 1, e + 2});
    if (target.empty())
        return r;
    if (!EqualsIgnoreCase(target, "IN FILE"))
        UnknownExtractOption(target);
    r.file = ExtractWord(e + 3, text, " ");
    if (r.file.empty())
        throw ScriptError("Файл не определён");
    return r;
}

// Writes the lines of EXTRACT to the output document or appends them to its file.
class ExtractWriter {
public:
    ExtractWriter(TVxOracleScript& script, const std::string& file)
        : script_(script), path_(file.empty() ? std::string() : ResolveFileToWrite(file))
    {
    }

    void Line(const std::string& text)
    {
        if (path_.empty())
            script_.WriteLine(text, clDefault);
        else
            Append(text);
    }

    void Finish(const std::string& file)
    {
        if (path_.empty()) {
            script_.WriteSpacer();
            script_.WriteLine("Вывод завершен", clNavy);
        } else {
            Append("");
            script_.WriteLine("Вывод в файл " + file + " завершен", clNavy);
        }
        script_.WriteSpacer();
    }

private:
    void Append(const std::string& text)
    {
        try {
            AppendToFile(text, path_, true);
        } catch (const std::exception& e) {
            throw ScriptError(e.what());
        }
    }

    TVxOracleScript& script_;
    std::string path_;
};

bool IsFirstLine(std::string_view lineNumber)
{
    std::string t = Trim(lineNumber);
    long long n = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    return ec == std::errc() && end == t.data() + t.size() && n == 1;
}

}  // namespace

void ExecuteDescribe(TVxOracleScript& script)
{
    TVxOracleCommand& command = *script.CurrentCommand;
    script.ColumnWidthCap = 4000;
    command.ObjectName = ExtractWord(2, command.Text(), " ");
    script.RunBoundQuery(kDescribeSql, {TextOrNull(command.OwnerPart()), TextOrNull(command.NamePart())});
}

void ExecuteExecute(TVxOracleScript& script)
{
    TVxOracleCommand& command = *script.CurrentCommand;
    const std::string text = command.Text();
    const std::string call = text.substr(Utf8ByteOffset(text, static_cast<size_t>(WordStart(text, 2) - 1)));
    command.SetText("BEGIN \r\n" + call + ";\r\nEND;");
    script.ColumnWidthCap = 0;
    script.ExecuteStatement(command.Text());
}

void ExecuteExtract(TVxOracleScript& script)
{
    const ExtractRequest request = ParseExtract(script.CurrentCommand->Text());
    ExtractWriter writer(script, request.file);

    const size_t dot = request.object.find('.');
    const std::string owner = dot == std::string::npos ? std::string() : request.object.substr(0, dot);
    const std::string name = dot == std::string::npos ? request.object : request.object.substr(dot + 1);

    oracle::Query& q = script.StatementQuery();
    q.close();
    q.deleteVariables();
    q.setSQL(kExtractSql);
    const std::pair<const char*, const std::string*> binds[] = {{"1", &request.type}, {"2", &owner}, {"3", &name}};
    for (const auto& [variable, value] : binds) {
        q.declareVariable(variable, oracle::otString);
        q.setVariable(variable, TextOrNull(*value));
    }
    q.execute();

    for (q.first(); !q.eof(); q.next()) {
        const std::string_view text = q.fieldText(1);
        if (IsFirstLine(q.fieldText(0))) {
            script.WriteSpacer();
            const std::string_view type = q.fieldText(3);
            writer.Line("CREATE OR REPLACE " + std::string(type) + " " + std::string(q.fieldText(2)) + "." +
                        Trim(Utf8Mid(text, Utf8Length(type))));
        } else {
            writer.Line(TrimRight(text));
        }
    }
    writer.Finish(request.file);
    q.deleteVariables();
    q.close();
}

}  // namespace tvx
