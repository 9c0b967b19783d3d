// Printing the rows of the open result set as text columns: measured widths, headings,
// underline, the row cap, and wrapping of long values.
#include <algorithm>

#include "engine/oracle_script.h"
#include "engine/script_host.h"
#include "text/vx_str_utils.h"

namespace tvx {
namespace {

bool isAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

size_t charLength(std::string_view s) { return isAscii(s) ? s.size() : Utf8Length(s); }

// Appends " " + the first `width` characters of s padded with spaces to `width`.
void appendCell(std::string& line, std::string_view s, int width)
{
    line += ' ';
    if (width <= 0)
        return;
    size_t w = static_cast<size_t>(width);
    if (isAscii(s)) {
        size_t take = std::min(s.size(), w);
        line.append(s.substr(0, take));
        line.append(w - take, ' ');
        return;
    }
    size_t bytes = Utf8ByteOffset(s, w);
    std::string_view cut = s.substr(0, bytes);
    line.append(cut);
    size_t used = Utf8Length(cut);
    line.append(w > used ? w - used : 0, ' ');
}

}  // namespace

void TVxOracleScript::MeasureRow(const oracle::Query& query, size_t recordNumber)
{
    const int columns = query.fieldCount();
    if (measuredWidths_.size() != static_cast<size_t>(columns))
        measuredWidths_.assign(columns, 0);
    if (MaxRowCount < 0 || recordNumber > static_cast<size_t>(MaxRowCount))
        return;
    const oracle::RowStore& rows = query.rows();
    const size_t row = recordNumber - 1;
    for (int c = 0; c < columns; ++c) {
        if (query.field(c).isLob() || rows.isNull(row, c))
            continue;
        int length = static_cast<int>(charLength(rows.text(row, c)));
        if (length > measuredWidths_[c])
            measuredWidths_[c] = length;
    }
}

bool TVxOracleScript::PrintRows()
{
    oracle::DataSet& ds = *dataSet_;
    const int columns = ds.fieldCount();
    const int cap = ColumnWidthCap;
    const int color = CurrentCommand && IsConsoleKind(CurrentCommand->Kind) ? clNavy : clBlack;
    const bool limited = CurrentCommand && CurrentCommand->Kind == ckSelect;

    std::vector<int> widths(columns);
    std::string heading, underline;
    for (int c = 0; c < columns; ++c) {
        const oracle::ColumnInfo& field = ds.field(c);
        int w = c < static_cast<int>(measuredWidths_.size()) ? measuredWidths_[c] : 0;
        std::string label = field.name;
        int labelLength = static_cast<int>(Utf8Length(label));
        if (labelLength > w) w = labelLength;
        if (cap < w) {
            label = Utf8Left(label, std::max(cap, 0));
            w = cap;
        }
        widths[c] = field.isLob() ? field.displayWidth : w;
        heading += ' ';
        heading += PadRight(label, w);
        underline += ' ';
        underline.append(std::max(widths[c], 0), '-');
    }

    WriteSpacer();
    if (Heading) {
        WriteOutput(std::string_view(heading).substr(heading.empty() ? 0 : 1), color, true, 10, fsBold);
        WriteOutput(TrimLeft(underline), color, true, 10, fsBold);
    }

    const oracle::RowStore& rows = ds.rows();
    std::string line;
    std::vector<int> pieces(columns);
    for (ds.first(); !ds.eof(); ds.next()) {
        if (limited && static_cast<long long>(ds.recNo()) > MaxRowCount)
            break;
        if (StopRequested())
            return false;
        const size_t row = ds.recNo() - 1;
        line.clear();
        if (!Wrap) {
            for (int c = 0; c < columns; ++c)
                appendCell(line, rows.isNull(row, c) ? std::string_view() : rows.text(row, c), widths[c]);
            WriteOutput(std::string_view(line).substr(line.empty() ? 0 : 1), color, true, 10, 0);
            continue;
        }
        int lineCount = 1;
        for (int c = 0; c < columns; ++c) {
            std::string_view text = rows.isNull(row, c) ? std::string_view() : rows.text(row, c);
            pieces[c] = widths[c] > 0 ? CountSegments(InsertBreaks(PadRight(text, widths[c]), widths[c]), "\t") : 1;
            lineCount = std::max(lineCount, pieces[c]);
        }
        for (int k = 1; k <= lineCount; ++k) {
            line.clear();
            for (int c = 0; c < columns; ++c) {
                std::string_view text = rows.isNull(row, c) ? std::string_view() : rows.text(row, c);
                if (pieces[c] < k)
                    appendCell(line, {}, widths[c]);
                else if (widths[c] <= 0)
                    appendCell(line, text, widths[c]);
                else
                    appendCell(line, ExtractWord(k, InsertBreaks(text, widths[c]), "\t"), widths[c]);
            }
            WriteOutput(std::string_view(line).substr(line.empty() ? 0 : 1), color, true, 10, 0);
        }
    }
    return true;
}

// A copy of the rows for the host's grid, up to its own limit, which outlives the result set.
void TVxOracleScript::PublishResult()
{
    if (GridRowLimit <= 0 || !events_)
        return;
    const oracle::DataSet& ds = *dataSet_;
    const size_t columns = static_cast<size_t>(ds.fieldCount());
    std::vector<oracle::ColumnInfo> info;
    for (size_t c = 0; c < columns; ++c)
        info.push_back(ds.field(static_cast<int>(c)));
    const oracle::RowStore& rows = ds.rows();
    oracle::RowStore copy;
    copy.reset(columns);
    const size_t count = std::min(rows.rowCount(), static_cast<size_t>(GridRowLimit));
    for (size_t r = 0; r < count; ++r) {
        copy.beginRow();
        for (size_t c = 0; c < columns; ++c) {
            if (rows.isNull(r, c))
                copy.addNull();
            else if (info[c].isLob())
                copy.addLob(rows.lob(r, c), rows.text(r, c));
            else
                copy.addText(rows.text(r, c));
        }
    }
    events_->OnResultReady(std::make_shared<const ResultSnapshot>(std::move(info), std::move(copy),
                                                                  ds.rowsProcessed(), commandIndex_));
}

}  // namespace tvx
