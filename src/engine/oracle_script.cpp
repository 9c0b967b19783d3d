#include "engine/oracle_script.h"

#include <cstdio>
#include <ctime>

#include "engine/autotrace.h"
#include "engine/command_handlers.h"
#include "engine/command_recognition.h"
#include "engine/line_wrapping.h"
#include "engine/script_file.h"
#include "engine/script_host.h"
#include "engine/substitution.h"
#include "text/tab_stops.h"
#include "text/vx_str_utils.h"
#include "util/str_to_int.h"

namespace tvx {

TVxOracleScript::TVxOracleScript()
    : query_(std::make_unique<oracle::Query>()), dataSet_(std::make_unique<oracle::DataSet>())
{
    dataSet_->afterFetchRecord = [this](const oracle::Query& q, size_t recordNumber) {
        if (StopRequested())
            throw oracle::OracleError::cancelled();
        MeasureRow(q, recordNumber);
        return true;
    };
    dataSet_->afterFetchBatch = [this](oracle::Query&) { return PrintFetchedRows(); };
}

TVxOracleScript::~TVxOracleScript() = default;

ScriptEvents& TVxOracleScript::Events() const
{
    static ScriptEvents none;
    return events_ ? *events_ : none;
}

void TVxOracleScript::SetSession(oracle::Session* session)
{
    session_ = session;
    query_->setSession(session);
    dataSet_->setSession(session);
}

void TVxOracleScript::SetDebug(bool value)
{
    debug_ = value;
    query_->setDebug(value);
    dataSet_->setDebug(value);
}

oracle::Session& TVxOracleScript::ConnectedSession()
{
    if (!session_ || !session_->connected())
        throw oracle::OracleError::ora(oracle::kOraNotConnected, "not connected to ORACLE");
    return *session_;
}

// --- Output ---------------------------------------------------------------------------------

void TVxOracleScript::WriteOutput(std::string_view text, int color, bool newParagraph, int size, unsigned styles)
{
    WriteFragment(text, text, color, newParagraph, size, styles);
}

void TVxOracleScript::WriteRowLine(const std::string& line, int color, unsigned styles)
{
    if (!TrimOut && !(TrimSpool && Spool) && !Tab) {
        WriteOutput(line, color, true, 10, styles);
        return;
    }
    std::string shown = TrimOut ? TrimRight(line) : line;
    std::string spooled = TrimSpool ? TrimRight(line) : line;
    if (Tab) {
        shown = BlanksToTabs(shown);
        spooled = BlanksToTabs(spooled);
    }
    WriteFragment(shown, spooled, color, true, 10, styles);
}

// SQL*Plus hides output under TERMOUT OFF only while it runs a script file, never for commands
// typed at its prompt.
bool TVxOracleScript::OutputHidden() const { return !TermOut && (NestingLevel > 0 || RunsScriptFile); }

void TVxOracleScript::WriteFragment(std::string_view shown, std::string_view spooled, int color, bool newParagraph,
                                    int size, unsigned styles)
{
    const bool hidden = OutputHidden();
    // The spool file gets its own copy when the screen does not see the fragment or sees it
    // otherwise; else one write serves both.
    const bool ownCopy = Spool && (hidden || spooled != shown);
    std::string failure;
    if (ownCopy) {
        try {
            spoolOnly_.write(spooled, color, newParagraph, size, styles, &SpoolFile);
        } catch (const std::exception& e) {
            Spool = false;
            failure = e.what();
        }
        spoolOnly_.clear();
    }
    const size_t before = Output.size();
    if (!hidden) {
        try {
            Output.write(shown, color, newParagraph, size, styles, Spool && !ownCopy ? &SpoolFile : nullptr);
        } catch (const std::exception& e) {
            // A spool file that cannot be written must not take the run down or lose this line.
            Spool = false;
            failure = e.what();
            Output.write(shown, color, newParagraph, size, styles);
        }
    }
    if (!failure.empty()) {
        // Spooling stops and says why, even under TERMOUT OFF: nobody must believe it goes on.
        Output.write(std::string("Спулинг остановлен: ") + failure, clRed, true, 10, 0);
        ++FailureCount;
    }
    if (events_)
        for (size_t i = before; i < Output.size(); ++i) {
            const OutputFragment f = Output.fragment(i);
            events_->OnOutput(OutputPiece{std::string(f.text), f.color, f.newParagraph, f.size, f.styles});
        }
    if (!KeepOutput)
        Output.clear();
}

void TVxOracleScript::WriteServerOutputLine(const std::string& line)
{
    const WrapMode mode = ServerOutputFormat == "TRUNCATED" ? WrapMode::Truncated
                          : ServerOutputFormat == "WRAPPED" ? WrapMode::Wrapped
                                                            : WrapMode::WordWrapped;
    for (const std::string& piece : WrapText(line, LineSize, mode))
        WriteLine(piece, clBlack);
}

void TVxOracleScript::WriteSpacer(int color)
{
    WriteOutput("\r\n", color, false, 4, 0);
}

// --- Running --------------------------------------------------------------------------------

void TVxOracleScript::Run(bool clearStop)
{
    ErrorCount = 0;
    FailureCount = 0;
    ExitRequested = false;
    ExitStatus.reset();
    if (clearStop)
        Stopped = false;
    if (HistorySave) {
        history_.push_back(Lines.text());
        HistoryIndex = static_cast<int>(history_.size()) - 1;
    }
    Parse();
    for (int i = 0; i < Commands.Count(); ++i) {
        CurrentCommand = &Commands[i];
        if (StopRequested())
            break;
        RunCommand(i);
    }
}

void TVxOracleScript::RunCommand(int index)
{
    TVxOracleCommand& command = Commands[index];
    CurrentCommand = &command;
    commandIndex_ = index;
    const CommandInfo info{index, command.Kind, command.Line, NestingLevel, Events().WantsCaptions() ? command.Caption() : std::string()};
    Events().OnCommandStarted(info);
    ExecuteCommand(command);
    if (command.Status == csFailed || command.Status == csCompiledWithErrors) {
        ++ErrorCount;
        ++FailureCount;
    }
    Events().OnCommandFinished(info, command.Status == csFailed ? CommandOutcome::Failed
                                     : command.Status == csCompiledWithErrors ? CommandOutcome::CompiledWithErrors
                                                                              : CommandOutcome::Succeeded);
    if (command.Status == csFailed && !ExitRequested)
        AfterFailure(WheneverSqlError);
    if (AfterCommand) {
        bool handled = false;
        AfterCommand(*this, handled);
    }
}

void TVxOracleScript::EchoCommand(const TVxOracleCommand& command)
{
    std::string prompt;
    if (TimePrompt) {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char buf[16];
        std::strftime(buf, sizeof buf, "%H:%M:%S ", &local);
        prompt = buf;
    }
    prompt += Invitation();

    std::string source = command.SourceText();
    int number = 1;
    size_t pos = 0;
    while (pos < source.size()) {
        size_t cr = source.find('\r', pos);
        std::string line;
        for (size_t k = pos; k < (cr == std::string::npos ? source.size() : cr); ++k)
            if (source[k] != '\n') line += source[k];
        pos = cr == std::string::npos ? source.size() : cr + 1;
        if (cr == std::string::npos && line.empty())
            break;  // nothing after the last line end
        if (number == 1) {
            WriteOutput(prompt + " ", clMaroon, false, 10, fsBold);
            size_t width = Utf8Length(prompt);
            prompt.assign(width > 4 ? width - 4 : 0, ' ');
        } else {
            char num[16];
            std::snprintf(num, sizeof num, "%3d> ", number);
            WriteOutput(prompt + num, clMaroon, false, 10, fsBold);
        }
        WriteOutput(line, clBlack, true, 10, fsBold);
        ++number;
    }
}

void TVxOracleScript::ExecuteCommand(TVxOracleCommand& command)
{
    if (command.Kind != ckConnect && Echo)
        EchoCommand(command);
    if (!IsConsoleKind(command.Kind))
        RememberInBuffer(command);
    if (command.Buffered)
        return;
    if (OnCommand) {
        bool handled = false;
        OnCommand(*this, handled);
        if (handled)
            return;
    }
    try {
        DispatchCommand(command);
    } catch (const FileError& e) {
        ReportCommandError(e.what());
        ++FailureCount;
        AfterFailure(WheneverOsError);
    } catch (const oracle::OracleError& e) {
        ReportCommandError(e.what());
        if (e.code() == oracle::kOraCancelled)
            command.Status = csFailed;  // counted with the statements
        else
            ++FailureCount;
    } catch (const std::exception& e) {
        ReportCommandError(e.what());
        ++FailureCount;
    }
}

void TVxOracleScript::AfterFailure(const TWheneverRule& rule)
{
    try {
        if (rule.Exit) {
            // An exit for an error without a status of its own still says that something failed.
            ExitRun(rule.Status.empty() ? "FAILURE" : rule.Status,
                    rule.Transaction == TWheneverRule::None ? TWheneverRule::Commit : rule.Transaction);
        } else if (rule.Transaction != TWheneverRule::None && session_ && session_->connected()) {
            if (rule.Transaction == TWheneverRule::Commit)
                session_->commit();
            else
                session_->rollback();
        }
    } catch (const std::exception& e) {
        ReportCommandError(e.what());
        ++FailureCount;
        if (rule.Exit) {
            // The run ends as asked, whatever went wrong on the way out.
            ExitRequested = true;
            ExitStatus = 1;
            Stopped = true;
        }
    }
}

void TVxOracleScript::ExitRun(const std::string& status, TWheneverRule::Ending ending)
{
    const std::string word = UpperAscii(status);
    std::optional<int> code;  // a bare EXIT leaves the status to the run's own word
    std::string value;
    if (word == "SUCCESS") {
        code = 0;
    } else if (word == "FAILURE") {
        code = 1;
    } else if (word == "WARNING") {
        code = 2;
    } else if (word == "SQL.SQLCODE") {
        code = LastOracleError;
    } else if (!word.empty()) {
        if (word[0] == ':') {
            const TVariableData* data = FindVariable(status.substr(1));
            if (!data)
                throw ScriptError("Переменная " + status.substr(1) + " не объявлена");
            value = data->Value.asText();
        } else if (!FindDefine(status, value)) {
            value = status;
        }
        const std::optional<int32_t> number = StrToInt32(Trim(value));
        if (!number)
            throw ScriptError("Код завершения " + status + " не является целым числом");
        code = *number;
    }
    if (ending != TWheneverRule::None && session_ && session_->connected()) {
        if (ending == TWheneverRule::Commit)
            session_->commit();
        else
            session_->rollback();
    }
    ExitRequested = true;
    ExitStatus = code;
    Stopped = true;
}

void TVxOracleScript::ReportCommandError(const std::string& message)
{
    WriteOutput(message, clRed, true, 10, 0);
}

void TVxOracleScript::DispatchCommand(TVxOracleCommand& command)
{
    // Console commands take substitution variables as SQL*Plus's do (a remark is only text;
    // ACCEPT replaces its own prompt and default; EXECUTE's call is replaced once, as a statement).
    if (IsConsoleKind(command.Kind) && command.Kind != ckRemark && command.Kind != ckAccept && command.Kind != ckExecute) {
        const std::string source = command.SourceText();
        const std::string replaced = ReplaceConsoleReferences(*this, source);
        if (replaced != source)
            command.SetSource(replaced);
    }
    if (command.Kind == ckAtFile || command.Kind == ckStart) {
        RunNestedScript(command);
    } else if (command.Kind == ckRemark) {
        // a comment: nothing to do
    } else if (command.Kind == ckSqlplus && RunsBufferCommand(command)) {
        // LIST or RUN
    } else if (command.Kind == ckSqlplus) {
        // Scripts written for SQL*Plus go on without what has no meaning here.
        std::string word = ExtractWord(1, command.Text(), " ");
        if (word[0] == '!' || word[0] == '$') word = "HOST";
        if (word[0] == '?') word = "HELP";
        WriteLine("Команда " + word + " не поддерживается и пропущена", clNavy);
    } else if (command.Kind == ckUnknown) {
        const std::string typed = command.TypedText();
        const std::string start = Utf8Length(typed) > 20 ? Utf8Left(typed, 20) + "..." : typed;
        throw ScriptError("SP2-0734: неизвестная команда \"" + start + "\": строка пропущена");
    } else if (IsConsoleKind(command.Kind)) {
        const CommandHandler* handler = FindCommandHandler(command.Kind);
        if (!handler)
            throw ScriptError("Команда не поддерживается: " + command.Text());
        (*handler)(*this);
    } else {
        ColumnWidthCap = command.Kind == ckSelect ? CharWidth : 0;
        ExecuteStatement(command.Text());
    }
}

void TVxOracleScript::RunNestedScript(const TVxOracleCommand& command)
{
    if (NestingLevel >= kMaxNestingLevel)
        throw ScriptError("Превышена глубина вложенности скриптов (" + std::to_string(kMaxNestingLevel) +
                          "): " + command.Text());
    const NestedScriptCall call = ParseNestedScriptCall(command);
    ScriptFile file = LoadScriptFile(call.file, ScriptDirectory, call.search);

    TVxOracleScript child;
    child.SetDebug(debug_);
    child.SetSession(session_);
    child.Defines = Defines;
    // Arguments after the file name are the definitions 1, 2 ... of the script they start.
    for (size_t i = 0; i < call.arguments.size(); ++i)
        child.SetDefine(std::to_string(i + 1), call.arguments[i]);
    child.SetInvitation(Invitation());
    child.SetEvents(events_);
    child.OnCommand = OnCommand;  // the host sees the commands of nested scripts too
    child.KeepOutput = KeepOutput;
    child.parent_ = this;  // a stop asked for while the child runs stops the child too
    child.ScriptDirectory = file.directory;
    child.NestingLevel = NestingLevel + 1;
    child.ServerVersion = ServerVersion;
    // The options (SET, spooling), WHENEVER and COLUMN are one for the whole run, as in SQL*Plus:
    // the child starts with them and what it changes of them holds after it, so a script that
    // quiets its output with SET ECHO OFF / FEEDBACK OFF quiets the scripts it starts too.
    static_cast<ScriptSettings&>(child) = *this;
    child.WheneverSqlError = WheneverSqlError;
    child.WheneverOsError = WheneverOsError;
    child.ColumnNewValues = ColumnNewValues;
    child.ColumnFormats = ColumnFormats;
    child.Breaks = Breaks;
    child.LastOracleError = LastOracleError;
    child.buffer_ = buffer_;
    child.Lines = std::move(file.lines);
    child.Run();
    static_cast<ScriptSettings&>(*this) = child;
    WheneverSqlError = child.WheneverSqlError;
    WheneverOsError = child.WheneverOsError;
    ColumnNewValues = child.ColumnNewValues;
    ColumnFormats = child.ColumnFormats;
    Breaks = child.Breaks;
    LastOracleError = child.LastOracleError;
    buffer_ = child.buffer_;
    // Definitions are the session's, as in SQL*Plus: a parameters script started first defines
    // what its caller uses next (its arguments 1, 2 ... included).
    Defines = child.Defines;
    FailureCount += child.FailureCount;
    if (child.ExitRequested) {
        ExitRequested = true;
        ExitStatus = child.ExitStatus;
        Stopped = true;
    }
    Output.append(child.Output);
}

// --- History --------------------------------------------------------------------------------

void TVxOracleScript::HistoryPrev()
{
    if (HistoryIndex <= 0 || history_.empty())
        return;
    --HistoryIndex;
    Lines.setText(history_[HistoryIndex]);
}

void TVxOracleScript::HistoryNext()
{
    if (HistoryIndex >= static_cast<int>(history_.size()) - 1)
        return;
    ++HistoryIndex;
    Lines.setText(history_[HistoryIndex]);
}

// --- Lookups --------------------------------------------------------------------------------

bool TVxOracleScript::FindDefine(const std::string& name, std::string& value) const
{
    for (const auto& entry : Defines) {
        size_t eq = entry.find('=');
        std::string_view key = std::string_view(entry).substr(0, eq);
        if (SameName(key, name)) {
            value = eq == std::string::npos ? std::string() : entry.substr(eq + 1);
            return true;
        }
    }
    return false;
}

void TVxOracleScript::SetDefine(const std::string& name, const std::string& value)
{
    for (auto& entry : Defines) {
        if (SameName(std::string_view(entry).substr(0, entry.find('=')), name)) {
            entry = name + "=" + value;
            return;
        }
    }
    Defines.push_back(name + "=" + value);
}

TVariableData* TVxOracleScript::FindVariable(const std::string& name)
{
    for (auto& [n, data] : Variables)
        if (SameName(n, name))
            return &data;
    return nullptr;
}

}  // namespace tvx
