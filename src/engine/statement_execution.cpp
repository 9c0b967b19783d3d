// Executing a SQL statement or PL/SQL block: preparing its text, the server call, then rows,
// server output, feedback, timing, the compilation listing and autotrace.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "engine/autotrace.h"
#include "engine/bind_variables.h"
#include "engine/completion_messages.h"
#include "engine/oracle_script.h"
#include "engine/script_host.h"
#include "engine/substitution.h"
#include "text/text_encoding.h"
#include "text/vx_str_utils.h"

namespace tvx {
namespace {

// An error inside a PL/SQL block (ORA-06550) names its place in the block in its message:
// "line N, column M:". That place wins over the parse offset, which only locates the block.
void PlsqlErrorPosition(const oracle::OracleError& error, int& line, int& position)
{
    if (error.code() != 6550)
        return;
    const std::string& message = error.message();
    const size_t at = message.find("line ");
    if (at == std::string::npos)
        return;
    int n = 0, m = 0;
    if (std::sscanf(message.c_str() + at, "line %d, column %d", &n, &m) == 2 && n > 0 && m > 0) {
        line = n;
        position = m;
    }
}

struct UnitName {
    std::string owner;
    std::string name;
};

// One part of a unit's name as the dictionary holds it: a quoted part as written, without its
// quotes; any other upper-cased.
std::string DictionaryPart(std::string_view part)
{
    const std::string p = Trim(part);
    if (p.size() >= 2 && p.front() == '"' && p.back() == '"')
        return p.substr(1, p.size() - 2);
    return UpperAscii(p);
}

// owner.name as typed ("Owner"."My Unit", acc . p11) split at its first point outside quotes.
UnitName DictionaryName(const std::string& typed)
{
    bool quoted = false;
    for (size_t i = 0; i < typed.size(); ++i) {
        if (typed[i] == '"')
            quoted = !quoted;
        else if (typed[i] == '.' && !quoted)
            return {DictionaryPart(std::string_view(typed).substr(0, i)), DictionaryPart(std::string_view(typed).substr(i + 1))};
    }
    return {{}, DictionaryPart(typed)};
}

}  // namespace

std::string TVxOracleScript::TimingText(std::chrono::nanoseconds elapsed)
{
    // Whole seconds (not the seconds field of a time of day) and milliseconds in three digits.
    long long ms = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    ms = (ms + 500) / 1000;
    if (ms < 0) ms = 0;
    char buf[96];
    std::snprintf(buf, sizeof buf, "Затрачено времени: %lld.%03lld секунд(ы) ", ms / 1000, ms % 1000);
    return buf;
}

void TVxOracleScript::SetAutoTrace(TAutoTraceSet value)
{
    autoTrace_ = value;
    if ((value & atStatistics) && !trace_) {
        // The second session copies the logon of the first; without one there is nothing to copy.
        if (!session_ || !session_->connected())
            throw oracle::OracleError::ora(oracle::kOraNotConnected, "not connected to ORACLE");
        trace_ = std::make_unique<AutoTraceSession>(*session_);
    } else if (!(value & atStatistics) && trace_) {
        trace_.reset();
    }
}

// The statement's server call: opens the result set of a query or executes anything else.
// A failure is reported here; false then.
bool TVxOracleScript::RunServerCall(oracle::Query& target, bool select)
{
    try {
        if (StopRequested())
            throw oracle::OracleError::cancelled();
        if (select) {
            target.setFetchSize(static_cast<size_t>(ArraySize));
            target.open();
        } else {
            target.execute();
        }
        return true;
    } catch (const oracle::OracleError& e) {
        ReportOracleError(target, e);
    } catch (const std::exception& e) {
        // Not a server error (out of memory while fetching, a driver fault): the statement still
        // ends with a message instead of silently.
        WriteSpacer();
        WriteLine(std::string("Ошибка выполнения: ") + e.what(), clRed);
        WriteSpacer();
    }
    return false;
}

// SET VERIFY ON: each line that substitution changed, before and after.
void TVxOracleScript::WriteVerifyLines(const std::string& before, const std::string& after)
{
    const std::vector<std::string> old = SplitLines(before), now = SplitLines(after);
    for (size_t i = 0; i < std::max(old.size(), now.size()); ++i) {
        const std::string o = i < old.size() ? old[i] : std::string(), n = i < now.size() ? now[i] : std::string();
        if (o == n)
            continue;
        char number[32];
        std::snprintf(number, sizeof number, "%4zu: ", i + 1);
        WriteLine("old" + std::string(number) + o, clNavy);
        WriteLine("new" + std::string(number) + n, clNavy);
    }
}

void TVxOracleScript::ExecuteStatement(const std::string& text)
{
    TVxOracleCommand& command = *CurrentCommand;
    const bool select = command.Kind == ckSelect;
    oracle::Query& target = select ? static_cast<oracle::Query&>(*dataSet_) : *query_;

    if (!session_ || !session_->connected()) {
        ReportOracleError(target, oracle::OracleError::ora(oracle::kOraNotConnected, "not connected to ORACLE"));
        command.Status = csFailed;
        return;
    }

    query_->deleteVariables();
    if (ServerOutput)
        session_->enableDbmsOutput(ServerOutputSize);
    const bool dataKind = IsDataKind(command.Kind);
    const bool traceOn = (autoTrace_ & atAllCommand) || dataKind;
    const bool statistics = traceOn && (autoTrace_ & atStatistics) && trace_;
    if (statistics)
        trace_->TakeSnapshot(*this);
    std::string prepared = SubstituteReferences(*this, text);
    if (Verify && prepared != text)
        WriteVerifyLines(text, prepared);
    target.close();
    target.deleteVariables();
    target.setSQL(prepared);
    BindVariables(*this, target, prepared);
    // Printing stops one row past the cap; rows past that and the grid's share are only counted.
    // Rows of anything else (a WITH query) are never printed: they are only counted.
    target.setRowLimit(select ? static_cast<size_t>(std::max(std::max(MaxRowCount, 0) + 1, GridRowLimit)) : 0);
    struct KeepAllAfter {
        oracle::Query& q;
        bool& streamRows;
        ~KeepAllAfter()
        {
            q.setRowLimit(SIZE_MAX);  // LOB and the listings use the same objects
            streamRows = false;
        }
    } keepAllAfter{target, streamRows_};
    // A listing nothing reads again is printed while it is fetched, never held whole.
    streamRows_ = select && !(autoTrace_ & atSuppress) && !MarkupCsv && GridRowLimit <= 0 && MaxRowCount >= 0 &&
                  ColumnNewValues.empty() &&
                  std::none_of(ColumnFormats.begin(), ColumnFormats.end(), [](const ColumnFormat& f) { return !f.oldValue.empty(); });

    auto start = std::chrono::steady_clock::now();
    StartListing();
    if (!RunServerCall(target, select)) {
        command.Status = csFailed;
        return;
    }
    auto elapsed = std::chrono::steady_clock::now() - start;

    try {
        ReadBackVariables(*this, target);
        if (select && !(autoTrace_ & atSuppress)) {
            if (!PrintRows())
                throw oracle::OracleError::cancelled();
            PublishResult();
        }
        if (select)
            TakeNewValues();
        if (ServerOutput) {
            WriteSpacer();
            std::string line;
            while (session_->getDbmsOutputLine(line))
                WriteServerOutputLine(line);
        }
        command.Status = csSucceeded;
        WriteSpacer();
        if (FeedBack) {
            const long long rows = select ? dataSet_->rowsProcessed() : 0;
            if (select && (rows == 0 || rows >= FeedbackRows)) {
                WriteLine("Выбрано: " + RowsText(rows), clNavy);
                if (MaxRowCount != -1 && static_cast<long long>(dataSet_->recNo()) > MaxRowCount)
                    WriteLine("Выведено: " + RowsText(MaxRowCount), clRed);
            } else if (!select) {
                WriteLine(CompletionMessage(query_->functionCode(), query_->rowsProcessed()), clNavy);
            }
        }
        if (Timing)
            WriteLine(TimingText(elapsed), clNavy);
        if (!select && (target.warningFlags() & oracle::kWarningCompilationErrors)) {
            const UnitName unit = DictionaryName(command.TypedObjectName());
            WriteLine("Внимание: объект " + unit.name + " создан с ошибками компиляции.", clRed);
            ColumnWidthCap = 4000;
            RunBoundQuery("SELECT line,position,text FROM all_errors WHERE owner\r\n       LIKE NVL(:1,'%') AND name LIKE :2",
                          {unit.owner.empty() ? oracle::Value::null() : oracle::Value::text(unit.owner),
                           oracle::Value::text(unit.name)});
            command.Status = csCompiledWithErrors;
        }
    } catch (const oracle::OracleError& e) {
        ReportOracleError(target, e, false);
        command.Status = csFailed;
    }

    WriteAutoTraceReport(*this, statistics, dataKind && (autoTrace_ & atExplain));
    WriteSpacer();
}

void TVxOracleScript::ReportOracleError(const oracle::Query& query, const oracle::OracleError& error, bool finalSpacer)
{
    LastOracleError = error.code();
    WriteSpacer();
    int line = query.errorLine();
    int position = query.errorPosition();
    PlsqlErrorPosition(error, line, position);
    if (line > 0) {
        std::vector<std::string> lines;
        const std::string& sql = query.sql();
        size_t pos = 0;
        while (true) {
            size_t lf = sql.find('\n', pos);
            std::string l = sql.substr(pos, lf == std::string::npos ? std::string::npos : lf - pos);
            if (!l.empty() && l.back() == '\r') l.pop_back();
            lines.push_back(std::move(l));
            if (lf == std::string::npos) break;
            pos = lf + 1;
        }
        int shown = std::min<int>(line, static_cast<int>(lines.size()));
        WriteLine(lines[shown - 1], clRed);
        WriteLine(std::string(std::max(0, position - 1), ' ') + "*", clRed);
        WriteLine("Ошибка в строке " + std::to_string(line) + ":", clRed);
    }
    WriteLine(TrimRight(error.message()), clRed);
    if (finalSpacer)
        WriteSpacer();
}

void TVxOracleScript::TakeNewValues()
{
    // COLUMN ... NEW_VALUE: the value of the column in the last row becomes a definition.
    const oracle::DataSet& ds = *dataSet_;
    const size_t rows = ds.recordCount();
    if (ColumnNewValues.empty() && ColumnFormats.empty())
        return;
    if (rows == 0) {
        // No row: a variable not yet defined is defined empty, one defined keeps its value
        // (scripts select no rows to give optional arguments a value without asking for one).
        std::string value;
        for (const auto& [column, name] : ColumnNewValues)
            for (int c = 0; c < ds.fieldCount(); ++c)
                if (SameName(ds.field(c).name, column) && !FindDefine(name, value)) SetDefine(name, {});
        return;
    }
    // OLD_VALUE: with no pages here, the value of the last row printed, like NEW_VALUE.
    std::vector<std::pair<std::string, std::string>> targets = ColumnNewValues;
    for (const ColumnFormat& f : ColumnFormats)
        if (!f.oldValue.empty()) targets.emplace_back(f.column, f.oldValue);
    for (const auto& [column, name] : targets) {
        for (int c = 0; c < ds.fieldCount(); ++c) {
            if (!SameName(ds.field(c).name, column))
                continue;
            const oracle::RowStore& store = ds.rows();
            SetDefine(name, store.isNull(rows - 1, c) ? std::string() : std::string(store.text(rows - 1, c)));
        }
    }
}

size_t TVxOracleScript::RunBoundQuery(const std::string& sql, const std::vector<oracle::Value>& values)
{
    oracle::DataSet& ds = *dataSet_;
    try {
        ds.close();
        ds.deleteVariables();
        ds.setSQL(sql);
        int type = oracle::otString;
        for (size_t i = 0; i < values.size(); ++i) {
            switch (values[i].kind()) {
            case oracle::Value::Kind::Empty:
            case oracle::Value::Kind::Null:
            case oracle::Value::Kind::Text: type = oracle::otString; break;
            case oracle::Value::Kind::Integer: type = oracle::otInteger; break;
            case oracle::Value::Kind::Date: type = oracle::otDate; break;
            default: break;  // keeps the type of the value before it
            }
            std::string name = std::to_string(i + 1);
            ds.declareVariable(name, type);
            ds.setVariable(name, values[i]);
        }
        if (!session_)
            throw oracle::OracleError::ora(oracle::kOraNotConnected, "not connected to ORACLE");
        StartListing();
        if (StopRequested())
            throw oracle::OracleError::cancelled();
        ds.setFetchSize(static_cast<size_t>(ArraySize));
        ds.open();
        if (!PrintRows())
            throw oracle::OracleError::cancelled();
        WriteSpacer();
        const size_t listed = ds.recordCount();
        ds.close();
        return listed;
    } catch (const oracle::OracleError& e) {
        WriteSpacer();
        if (e.code() == oracle::kOraCancelled)
            throw;  // a stop is not a listing that found nothing: the command reports it
    }
    return 0;
}

}  // namespace tvx
