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
#include "text/vx_str_utils.h"

namespace tvx {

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
        if (select)
            target.open();
        else
            target.execute();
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
    target.close();
    target.deleteVariables();
    target.setSQL(prepared);
    BindVariables(*this, target, prepared);
    // Printing stops one row past the cap; rows past that and the grid's share are only counted.
    // Rows of anything else (a WITH query) are never printed: they are only counted.
    target.setRowLimit(select ? static_cast<size_t>(std::max(std::max(MaxRowCount, 0) + 1, GridRowLimit)) : 0);
    struct KeepAllAfter {
        oracle::Query& q;
        ~KeepAllAfter() { q.setRowLimit(SIZE_MAX); }  // LOB and the listings use the same objects
    } keepAllAfter{target};

    auto start = std::chrono::steady_clock::now();
    measuredWidths_.clear();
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
        if (ServerOutput) {
            WriteSpacer();
            std::string line;
            while (session_->getDbmsOutputLine(line))
                WriteLine(line, clBlack);
        }
        command.Status = csSucceeded;
        WriteSpacer();
        if (FeedBack) {
            if (select) {
                WriteLine("Выбрано: " + RowsText(dataSet_->rowsProcessed()), clNavy);
                if (MaxRowCount != -1 && static_cast<long long>(dataSet_->recNo()) > MaxRowCount)
                    WriteLine("Выведено: " + RowsText(MaxRowCount), clRed);
            } else {
                WriteLine(CompletionMessage(query_->functionCode(), query_->rowsProcessed()), clNavy);
            }
        }
        if (Timing)
            WriteLine(TimingText(elapsed), clNavy);
        if (!select && (target.warningFlags() & oracle::kWarningCompilationErrors)) {
            WriteLine("Внимание: объект " + command.NamePart() + " создан с ошибками компиляции.", clRed);
            ColumnWidthCap = 4000;
            std::string owner = command.OwnerPart();
            RunBoundQuery("SELECT line,position,text FROM all_errors WHERE owner\r\n       LIKE NVL(:1,'%') AND name LIKE :2",
                          {owner.empty() ? oracle::Value::null() : oracle::Value::text(owner),
                           oracle::Value::text(command.NamePart())});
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
    WriteSpacer();
    int line = query.errorLine();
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
        WriteLine(std::string(std::max(0, query.errorPosition() - 1), ' ') + "*", clRed);
        WriteLine("Ошибка в строке " + std::to_string(line) + ":", clRed);
    }
    WriteLine(TrimRight(error.message()), clRed);
    if (finalSpacer)
        WriteSpacer();
}

void TVxOracleScript::RunBoundQuery(const std::string& sql, const std::vector<oracle::Value>& values)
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
        measuredWidths_.clear();
        if (StopRequested())
            throw oracle::OracleError::cancelled();
        ds.open();
        if (!PrintRows())
            throw oracle::OracleError::cancelled();
        WriteSpacer();
        ds.close();
    } catch (const oracle::OracleError& e) {
        WriteSpacer();
        if (e.code() == oracle::kOraCancelled)
            throw;  // a stop is not a listing that found nothing: the command reports it
    }
}

}  // namespace tvx
