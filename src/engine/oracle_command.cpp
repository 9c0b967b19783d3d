#include "engine/oracle_command.h"

#include "text/vx_str_utils.h"

namespace tvx {

std::string NormalizeLine(std::string_view line, bool& inComment)
{
    std::string n = CollapseSpaces(StripLineComments(line, inComment));
    for (char& c : n)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return n;
}

void AccumulateNormalized(std::string& accumulated, std::string_view normalizedLine)
{
    if (accumulated.empty()) {
        // " " + n with leading blanks removed
        size_t b = 0;
        while (b < normalizedLine.size() && static_cast<unsigned char>(normalizedLine[b]) <= 32) ++b;
        accumulated.assign(normalizedLine.substr(b));
        return;
    }
    accumulated += ' ';
    accumulated.append(normalizedLine);
}

std::string TVxOracleCommand::SourceText() const
{
    std::string s;
    const ScriptLines& lines = owner_->SourceLines();
    for (size_t i = firstSourceLine_; i <= lastSourceLine_ && i < lines.size(); ++i) {
        s.append(lines[i]);
        s.append("\r\n");
    }
    return s;
}

std::string TVxOracleCommand::AccumulatedText() const
{
    std::string n;
    bool inComment = startsInComment_;
    const ScriptLines& lines = owner_->SourceLines();
    for (size_t i = firstSourceLine_; i <= lastSourceLine_ && i < lines.size(); ++i)
        AccumulateNormalized(n, NormalizeLine(lines[i], inComment));
    return n;
}

std::string TVxOracleCommand::NormalizedText() const { return StripFinalSemicolon(AccumulatedText()); }

std::string TVxOracleCommand::Caption() const
{
    std::string n = AccumulatedText();
    if (Utf8Length(n) < 58)
        return n;
    return Utf8Left(n, 58) + "...";
}

std::string TVxOracleCommand::Text() const
{
    if (textOverride_)
        return *textOverride_;
    if (IsConsoleKind(Kind))
        return NormalizedText();
    if (IsPlsqlKind(Kind))
        return SourceText();
    return StripFinalSemicolon(SourceText());
}

std::string TVxOracleCommand::OwnerPart() const
{
    size_t dot = ObjectName.find('.');
    return dot == std::string::npos ? std::string() : ObjectName.substr(0, dot);
}

std::string TVxOracleCommand::NamePart() const
{
    size_t dot = ObjectName.find('.');
    return dot == std::string::npos ? ObjectName : ObjectName.substr(dot + 1);
}

TVxOracleCommand& TVxOracleCommands::Add()
{
    TVxOracleCommand& c = items_.emplace_back();
    c.Script = owner_;
    c.owner_ = this;
    return c;
}

}  // namespace tvx
