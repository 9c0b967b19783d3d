// The result of a SELECT shown by the table and graph views: the rows as the server sent them,
// held once (the grid, the chart and the exports all read these), with the longest value of
// each column for the grid's widths.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "oracle/query.h"

namespace tvx {

struct TTableResult {
    // Opened and closed on the engine's run thread; only its rows are read afterwards. Freed on
    // that thread too (see TMainDM::RetireResult), since its statement belongs to the session.
    std::unique_ptr<oracle::DataSet> data;
    std::vector<int> tags;   // per column: characters of the longest non-null value fetched
    bool cutOff = false;     // fetching stopped at the row limit

    int columnCount() const { return data ? data->fieldCount() : 0; }
    size_t rowCount() const { return data ? data->recordCount() : 0; }
    const oracle::ColumnInfo& column(int c) const { return data->field(c); }
    bool isNull(size_t row, int c) const { return data->rows().isNull(row, static_cast<size_t>(c)); }
    std::string_view text(size_t row, int c) const { return data->rows().text(row, static_cast<size_t>(c)); }
    std::shared_ptr<oracle::LobLocator> lob(size_t row, int c) const
    {
        return data->rows().lob(row, static_cast<size_t>(c));
    }
};

}  // namespace tvx
