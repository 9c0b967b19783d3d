#include "engine/oracle_command.h"

#include "text/vx_str_utils.h"

namespace tvx {

std::string NormalizeLineKeepingCase(std::string_view line, ScanState& state)
{
    std::string n = StripComments(line, state);
    // A tab separates words like a blank does; runs of blanks collapse and the ends are trimmed
    // in place, as CollapseSpaces does, without a copy per line.
    size_t to = 0;
    for (size_t i = 0; i < n.size(); ++i) {
        const char c = n[i] == '\t' ? ' ' : n[i];
        if (c == ' ' && to > 0 && n[to - 1] == ' ') continue;
        n[to++] = c;
    }
    n.resize(to);
    size_t b = 0, e = n.size();
    while (b < e && static_cast<unsigned char>(n[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(n[e - 1]) <= 32) --e;
    n.resize(e);
    n.erase(0, b);
    return n;
}

std::string NormalizeLine(std::string_view line, ScanState& state)
{
    std::string n = NormalizeLineKeepingCase(line, state);
    for (char& c : n)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return n;
}

bool EndsWithContinuation(std::string_view normalized)
{
    return !normalized.empty() && normalized.back() == '-';
}

void AccumulateNormalized(std::string& accumulated, std::string_view normalizedLine)
{
    if (normalizedLine.empty())
        return;  // a blank or comment line between words adds no second blank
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
    return sourceOverride_ ? *sourceOverride_ : ScriptSourceText();
}

std::string TVxOracleCommand::ScriptSourceText() const
{
    std::string s;
    const ScriptLines& lines = owner_->SourceLines();
    size_t size = 0;
    for (size_t i = firstSourceLine_; i <= lastSourceLine_ && i < lines.size(); ++i) size += lines[i].size() + 2;
    s.reserve(size);
    for (size_t i = firstSourceLine_; i <= lastSourceLine_ && i < lines.size(); ++i) {
        s.append(lines[i]);
        s.append("\r\n");
    }
    return s;
}

std::string TVxOracleCommand::AccumulatedText(bool keepCase) const
{
    std::string n;
    ScanState state = startState_;
    ScriptLines replaced;
    if (sourceOverride_)
        replaced.setText(*sourceOverride_);
    const ScriptLines& lines = sourceOverride_ ? replaced : owner_->SourceLines();
    const size_t first = sourceOverride_ ? 0 : firstSourceLine_;
    const size_t last = sourceOverride_ ? replaced.size() - 1 : lastSourceLine_;
    const bool console = IsConsoleKind(Kind);
    for (size_t i = first; i <= last && i < lines.size(); ++i) {
        std::string line = keepCase ? NormalizeLineKeepingCase(lines[i], state) : NormalizeLine(lines[i], state);
        if (console) state.endConsoleLine();
        // A console command goes on to the next line after a final " -", which is not part of it.
        if (console && i < last && EndsWithContinuation(line))
            line = TrimRight(std::string_view(line).substr(0, line.size() - 1));
        AccumulateNormalized(n, line);
    }
    return n;
}

std::string TVxOracleCommand::NormalizedText() const { return StripFinalSemicolon(AccumulatedText()); }

std::string TVxOracleCommand::TypedText() const { return StripFinalSemicolon(AccumulatedText(true)); }

std::string TVxOracleCommand::TypedFrom(int word) const
{
    const std::string typed = TypedText();
    return typed.substr(Utf8ByteOffset(typed, static_cast<size_t>(WordStart(typed, word) - 1)));
}

std::string TVxOracleCommand::TypedWord(int word) const { return ExtractWord(word, TypedText(), " "); }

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

std::string TVxOracleCommand::TypedObjectName() const
{
    if (ObjectName.empty() || namePosition_ == 0)
        return ObjectName;
    const std::string n = AccumulatedText();
    const std::string typed = AccumulatedText(true);
    const int word = ExtractWord(namePosition_, n, " ") == "BODY" ? namePosition_ + 1 : namePosition_;
    const size_t at = Utf8ByteOffset(n, static_cast<size_t>(WordStart(n, word) - 1));
    // Both texts differ only in the case of a to z, so the name stands at the same place.
    if (typed.size() != n.size() || n.compare(at, ObjectName.size(), ObjectName) != 0)
        return ObjectName;
    return typed.substr(at, ObjectName.size());
}

TVxOracleCommand& TVxOracleCommands::Add()
{
    TVxOracleCommand& c = items_.emplace_back();
    c.Script = owner_;
    c.owner_ = this;
    return c;
}

}  // namespace tvx
