// The SQL buffer of SQL*Plus: the last statement or block typed, shown by LIST and run again by
// RUN, as it was typed (references not yet replaced).
#include <cstdio>

#include "engine/oracle_script.h"
#include "text/vx_str_utils.h"

namespace tvx {
namespace {

// Whether a line is blank or a "--" comment, without copying it.
bool BlankOrComment(std::string_view line)
{
    while (!line.empty() && static_cast<unsigned char>(line.front()) <= 32) line.remove_prefix(1);
    return line.empty() || line.substr(0, 2) == "--";
}

// The buffer's lines: a statement without its final ";", no blank lines at the end.
std::vector<std::string> BufferLines(const std::string& source, int kind)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < source.size()) {
        const size_t end = source.find("\r\n", pos);
        lines.push_back(source.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        pos = end == std::string::npos ? source.size() : end + 2;
    }
    while (!lines.empty() && Trim(lines.back()).empty()) lines.pop_back();
    if (!lines.empty() && !IsPlsqlKind(kind)) {
        std::string& last = lines.back();
        last = TrimRight(last);
        if (!last.empty() && last.back() == ';') last.pop_back();
    }
    return lines;
}

constexpr const char* kEmptyBuffer = "SP2-0223: в буфере SQL нет строк";

}  // namespace

void TVxOracleScript::RememberInBuffer(const TVxOracleCommand& command)
{
    if (command.Kind == ckUnknown)
        return;
    // Comment lines before the statement are not part of it, as SQL*Plus keeps them out.
    buffer_.source = command.ScriptSourceText();
    const std::string_view source = buffer_.source;
    size_t start = 0;
    while (start < source.size()) {
        const size_t end = source.find("\r\n", start);
        if (end == std::string::npos) break;
        if (!BlankOrComment(source.substr(start, end - start))) break;
        start = end + 2;
    }
    buffer_.source.erase(0, start);
    buffer_.kind = command.Kind;
    buffer_.objectName = command.ObjectName;
}

void TVxOracleScript::ListBuffer()
{
    const std::vector<std::string> lines = BufferLines(buffer_.source, buffer_.kind);
    if (lines.empty()) {
        WriteLine(kEmptyBuffer, clNavy);
        return;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        char number[32];
        std::snprintf(number, sizeof number, "%3zu%c ", i + 1, i + 1 == lines.size() ? '*' : ' ');
        WriteLine(number + lines[i], clNavy);
    }
}

// LIST shows the buffer; RUN shows it and runs it again. False for another command.
bool TVxOracleScript::RunsBufferCommand(TVxOracleCommand& command)
{
    const std::string word = ExtractWord(1, command.Text(), " ");
    if (IsAbbreviation(word, "LIST", 1)) {
        ListBuffer();
        return true;
    }
    if (!IsAbbreviation(word, "RUN", 1))
        return false;
    ListBuffer();
    if (buffer_.source.empty())
        return true;
    // The RUN command becomes the statement it runs, so that its kind steers the run (rows of
    // a query, a unit's compilation errors).
    command.Kind = buffer_.kind;
    command.ObjectName = buffer_.objectName;
    command.SetSource(buffer_.source);
    ColumnWidthCap = command.Kind == ckSelect ? CharWidth : 0;
    ExecuteStatement(command.Text());
    return true;
}

}  // namespace tvx
