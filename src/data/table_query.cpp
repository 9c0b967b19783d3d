#include "data/table_query.h"

#include "oracle/oracle_error.h"
#include "oracle/session.h"
#include "text/output_document.h"
#include "text/vx_str_utils.h"

namespace tvx {

namespace {

// Counts the rows and measures the columns as they arrive; stops at the limit, keeping the row
// that reached it.
void WatchFetch(TTableResult& result, long long limit)
{
    result.data->afterFetchRecord = [&result, limit](const oracle::Query& query, size_t number) {
        if (limit > 0 && static_cast<long long>(number) >= limit) {
            result.cutOff = true;
            return false;
        }
        const int columns = query.fieldCount();
        if (result.tags.size() != static_cast<size_t>(columns))
            result.tags.assign(static_cast<size_t>(columns), 0);
        for (int c = 0; c < columns; ++c) {
            if (query.fieldIsNull(c))
                continue;
            const int n = static_cast<int>(Utf8Length(query.fieldText(c)));
            if (n > result.tags[static_cast<size_t>(c)])
                result.tags[static_cast<size_t>(c)] = n;
        }
        return true;
    };
}

void WriteCounts(OfferedCommand& command, const TTableResult& result, long long limit)
{
    command.WriteSpacer();
    command.Write("Выбрано: " + RowsText(static_cast<long long>(result.rowCount())), clNavy, true);
    if (result.cutOff)
        command.Write("Выведено: " + RowsText(limit), clRed, true);
    command.WriteSpacer();
}

}  // namespace

std::unique_ptr<TTableResult> RunTableQuery(OfferedCommand& command, oracle::Session& session, std::string& errorBox)
{
    auto result = std::make_unique<TTableResult>();
    result->data = std::make_unique<oracle::DataSet>(&session);
    oracle::DataSet& ds = *result->data;
    const long long limit = command.MaxRowCount();
    errorBox.clear();
    try {
        command.PrepareQuery(ds);
        WatchFetch(*result, limit);
        if (command.StopRequested())
            throw oracle::OracleError::cancelled();
        if (!session.connected())
            throw oracle::OracleError::ora(oracle::kOraNotConnected, "not connected to ORACLE");
        ds.open();
        ds.afterFetchRecord = nullptr;
        ds.close();
    } catch (const oracle::OracleError& e) {
        if (e.code() != oracle::kOraCancelled)
            errorBox = e.message();
        command.ReportError(ds, e);
        return nullptr;
    } catch (const std::exception& e) {
        // Not a server error (a driver fault, memory): still reported, and the wait ends.
        errorBox = e.what();
        command.WriteSpacer();
        command.Write(std::string("Ошибка выполнения: ") + e.what(), clRed, true);
        command.WriteSpacer();
        return nullptr;
    }
    result->tags.resize(static_cast<size_t>(ds.fieldCount()), 0);
    WriteCounts(command, *result, limit);
    return result;
}

}  // namespace tvx
