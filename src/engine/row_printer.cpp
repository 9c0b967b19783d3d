// Printing the rows of the open result set as text columns: measured widths, headings,
// underline, the row cap, and wrapping of long values.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/line_wrapping.h"
#include "engine/number_model.h"
#include "engine/oracle_script.h"
#include "engine/script_host.h"
#include "text/vx_str_utils.h"

namespace tvx {
namespace {

// Eight bytes at a time: a listing measures and pads every cell it prints.
bool isAscii(std::string_view s)
{
    size_t i = 0;
    for (uint64_t word; i + 8 <= s.size(); i += 8) {
        std::memcpy(&word, s.data() + i, 8);
        if (word & 0x8080808080808080u) return false;
    }
    for (; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    return true;
}

size_t charLength(std::string_view s) { return isAscii(s) ? s.size() : Utf8Length(s); }

// Appends the first `width` characters of s padded with spaces to `width`.
void appendCell(std::string& line, std::string_view s, int width)
{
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
    const size_t row = query.currentRow();
    for (int c = 0; c < columns; ++c) {
        if (query.field(c).isLob() || rows.isNull(row, c))
            continue;
        std::string_view text = rows.text(row, c);
        heldBytes_ += text.size();
        int length = static_cast<int>(charLength(text));
        if (length > measuredWidths_[c])
            measuredWidths_[c] = length;
    }
}

// How the printed columns are laid out: which are printed (NOPRINT ones are not), their widths,
// heading lines and value rules, and where a row wider than LINESIZE goes on on a new line.
struct RowLayout {
    std::vector<int> columns;
    std::vector<int> widths;
    std::vector<std::vector<std::string>> headings;
    std::vector<const ColumnFormat*> formats;
    std::vector<bool> wraps;
    std::vector<bool> numeric;         // NUMWIDTH's columns: values on the right, '#' when too long
    std::vector<size_t> lineStarts{0};  // the first column of each printed line
    size_t partEnd(size_t part) const { return part + 1 < lineStarts.size() ? lineStarts[part + 1] : columns.size(); }
};

namespace {

std::vector<std::string> headingLines(const oracle::ColumnInfo& field, const ColumnFormat* f)
{
    if (!f || !f->hasHeading) return {field.name};
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t bar = f->heading.find('|'); ; bar = f->heading.find('|', start)) {
        lines.push_back(f->heading.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return lines;
}

std::string justified(const std::string& label, int width, ColumnFormat::Justify j)
{
    const int gap = std::max(width - static_cast<int>(Utf8Length(label)), 0);
    if (j == ColumnFormat::Justify::Right) return std::string(static_cast<size_t>(gap), ' ') + label;
    if (j == ColumnFormat::Justify::Center)
        return std::string(static_cast<size_t>(gap / 2), ' ') + label + std::string(static_cast<size_t>(gap - gap / 2), ' ');
    return PadRight(label, width);
}

// Columns go on on a new line where the next one would pass `lineSize` (0: one line).
void splitIntoLines(RowLayout& layout, int lineSize, size_t separator)
{
    layout.lineStarts.assign(1, 0);
    size_t used = 0;
    for (size_t i = 0; i < layout.widths.size(); ++i) {
        const size_t w = static_cast<size_t>(std::max(layout.widths[i], 0));
        const bool first = i == layout.lineStarts.back();
        if (lineSize > 0 && !first && used + separator + w > static_cast<size_t>(lineSize)) {
            layout.lineStarts.push_back(i);
            used = w;
        } else {
            used += (first ? 0 : separator) + w;
        }
    }
}

// A NUMBER under NUMWIDTH: on the right of its column, or '#'s when it does not fit.
std::string fittedNumber(std::string_view text, int width)
{
    const int length = static_cast<int>(charLength(text));
    if (length > width) return std::string(static_cast<size_t>(width), '#');
    return std::string(static_cast<size_t>(width - length), ' ').append(text);
}

// The lines of a cell whose column wraps values longer than its width.
std::vector<std::string> cellPieces(std::string_view cell, int w, const ColumnFormat* f)
{
    if (f && f->wrapped) return WrapText(cell, w, f->wordWrapped ? WrapMode::WordWrapped : WrapMode::Wrapped);
    // SET WRAP ON counts pieces of the padded value (a line of blanks after a short one).
    std::vector<std::string> pieces(static_cast<size_t>(CountSegments(InsertBreaks(PadRight(cell, w), w), "\t")));
    const std::string broken = InsertBreaks(cell, w);
    for (size_t k = 0; k < pieces.size(); ++k) pieces[k] = ExtractWord(static_cast<int>(k + 1), broken, "\t");
    return pieces;
}

// Walks the rows a listing prints: at most `maxRows` when `limited` (a SELECT), each given to
// `print` by its index; false when Stop ended the walk.
// Rows up to `printed` were printed while the query was fetched; it counts those printed here.
template <class Stopped, class Print>
bool forEachPrintedRow(oracle::DataSet& ds, bool limited, long long maxRows, size_t& printed, Stopped stopped, Print print)
{
    for (ds.first(); !ds.eof(); ds.next()) {
        if (limited && static_cast<long long>(ds.recNo()) > maxRows)
            break;
        if (ds.recNo() <= printed)
            continue;
        if (stopped())
            return false;
        print(ds.currentRow());
        printed = ds.recNo();
    }
    return true;
}

std::string csvField(std::string_view v, bool quote, char delimiter)
{
    if (!quote && v.find(delimiter) == std::string_view::npos) return std::string(v);
    std::string out = "\"";
    for (char c : v) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

// The text a cell prints: NULL's text, a LOB cut to LONG, a number under its model.
std::string_view TVxOracleScript::CellText(const oracle::DataSet& ds, size_t row, int c, const ColumnFormat* f,
                                           std::string& scratch) const
{
    const oracle::RowStore& rows = ds.rows();
    if (rows.isNull(row, c))
        return f && f->hasNull ? std::string_view(f->nullText) : std::string_view(NullText);
    std::string_view text = rows.text(row, c);
    const oracle::ColumnInfo& field = ds.field(c);
    if (field.isLob() && Utf8Length(text) > static_cast<size_t>(LongWidth))
        return scratch = Utf8Left(text, static_cast<size_t>(LongWidth));
    const std::string& model = f && !f->format.empty() ? f->format : NumFormat;
    if (field.kind == oracle::DataKind::Number && IsNumberModel(model))
        return scratch = FormatNumber(text, model);
    return text;
}

// One printed column: its width from the values measured, its model, NULL's text and heading,
// cut to the column-width cap and to LINESIZE.
void TVxOracleScript::LayOutColumn(RowLayout& layout, int c) const
{
    const oracle::ColumnInfo& field = dataSet_->field(c);
    const ColumnFormat* f = ColumnFormats.empty() ? nullptr : FindColumnFormat(ColumnFormats, field.name);
    if (f && f->noPrint)
        return;
    int w = c < static_cast<int>(measuredWidths_.size()) ? measuredWidths_[c] : 0;
    std::vector<std::string> labels = headingLines(field, f);
    const int fixed = f ? CharModelWidth(f->format) : 0;
    const std::string& model = f && !f->format.empty() ? f->format : NumFormat;
    const bool number = field.kind == oracle::DataKind::Number;
    const bool numeric = number && NumWidth > 0 && fixed == 0 && !IsNumberModel(model);
    if (number && IsNumberModel(model)) w = NumberModelWidth(model);
    if (numeric) w = NumWidth;
    const std::string& nullText = f && f->hasNull ? f->nullText : NullText;
    w = std::max(w, static_cast<int>(Utf8Length(nullText)));
    if (fixed > 0) w = fixed;
    for (std::string& label : labels) {
        if (fixed == 0) w = std::max(w, static_cast<int>(Utf8Length(label)));
    }
    if (ColumnWidthCap < w) w = ColumnWidthCap;
    if (LineSize > 0) w = std::min(w, LineSize);
    for (std::string& label : labels)
        if (static_cast<int>(Utf8Length(label)) > w) label = Utf8Left(label, static_cast<size_t>(std::max(w, 0)));
    // A LOB column is as wide as the driver says, but never narrower than its heading.
    if (field.isLob() && fixed == 0)
        w = std::min(std::max(field.displayWidth, static_cast<int>(Utf8Length(labels[0]))), std::max(LongWidth, static_cast<int>(Utf8Length(labels[0]))));
    layout.columns.push_back(c);
    layout.widths.push_back(w);
    layout.headings.push_back(std::move(labels));
    layout.formats.push_back(f);
    layout.wraps.push_back(f ? (f->wrapped || (Wrap && !f->truncated)) : Wrap);
    layout.numeric.push_back(numeric);
}

namespace {

// Rows whose columns could still widen are held up to this size; then the listing is laid out
// by the rows seen so far, and later values are cut or wrapped to those widths.
constexpr size_t kHeldListingBytes = 16u << 20;

}  // namespace

void TVxOracleScript::StartListing()
{
    measuredWidths_.clear();
    unsettledWidths_.reset();
    listing_.reset();
    printedRows_ = 0;
    heldBytes_ = 0;
    linesOnPage_ = 0;
    breakValues_.clear();
    breakRowSeen_ = false;
}

bool TVxOracleScript::WidthsSettled()
{
    // asked after every row fetched, and most rows widen no column: the answer stands until one does
    if (unsettledWidths_ == measuredWidths_)
        return false;
    RowLayout now, widest;
    for (int c = 0; c < dataSet_->fieldCount(); ++c)
        LayOutColumn(now, c);
    std::vector<int> measured(static_cast<size_t>(dataSet_->fieldCount()), 1 << 29);
    measured.swap(measuredWidths_);
    for (int c = 0; c < dataSet_->fieldCount(); ++c)
        LayOutColumn(widest, c);
    measured.swap(measuredWidths_);
    if (now.widths == widest.widths)
        return true;
    unsettledWidths_ = measuredWidths_;
    return false;
}

bool TVxOracleScript::PrintFetchedRows()
{
    if (!streamRows_ || (!listing_ && heldBytes_ < kHeldListingBytes && !WidthsSettled()))
        return false;
    if (!PrintRows())
        throw oracle::OracleError::cancelled();
    heldBytes_ = 0;
    // the row past the cap stays, to be counted in the feedback
    return dataSet_->eof();
}

bool TVxOracleScript::PrintRows()
{
    oracle::DataSet& ds = *dataSet_;
    const int color = CurrentCommand && IsConsoleKind(CurrentCommand->Kind) ? clNavy : clBlack;
    if (MarkupCsv)
        return PrintCsvRows(color);
    const bool limited = CurrentCommand && CurrentCommand->Kind == ckSelect;
    const RowLayout& layout = Listing(color);
    if (layout.columns.empty() && ds.fieldCount() > 0)
        return true;  // every column NOPRINT: nothing to show
    return PrintBody(layout, color, limited);
}

// The rows a page holds once SET PAGESIZE was given: the page's lines less the blank lines
// before it and the headings; 0 when the listing is one page.
int TVxOracleScript::RowLinesPerPage(const RowLayout& layout) const
{
    if (!PageSizeSet || PageSize == 0)
        return 0;
    int used = NewPage > 0 ? NewPage : 0;
    if (Heading)
        for (size_t part = 0; part < layout.lineStarts.size(); ++part) {
            size_t lines = 1;
            for (size_t i = layout.lineStarts[part]; i < layout.partEnd(part); ++i)
                lines = std::max(lines, layout.headings[i].size());
            used += static_cast<int>(lines) + 1;  // and the underline
        }
    return std::max(PageSize - used, 1);
}

const RowLayout& TVxOracleScript::Listing(int color)
{
    if (listing_)
        return *listing_;
    listing_ = std::make_shared<RowLayout>();
    for (int c = 0; c < dataSet_->fieldCount(); ++c)
        LayOutColumn(*listing_, c);
    splitIntoLines(*listing_, LineSize, Utf8Length(ColSep));
    WriteNewPage();
    if (!(listing_->columns.empty() && dataSet_->fieldCount() > 0) && Heading && PageSize != 0)
        PrintHeadings(*listing_, color);
    return *listing_;
}

// SET NEWPAGE: the empty lines before a listing's headings; 0 is a form feed, NONE nothing.
void TVxOracleScript::WriteNewPage()
{
    if (NewPage < 0)
        return;
    if (NewPage == 0) {
        WriteOutput("\f", clBlack, true, 10, 0);
        return;
    }
    WriteSpacer();
    for (int k = 1; k < NewPage; ++k)
        WriteOutput("", clBlack, true, 10, 0);
}

void TVxOracleScript::PrintHeadings(const RowLayout& layout, int color)
{
    for (size_t part = 0; part < layout.lineStarts.size(); ++part) {
        const size_t from = layout.lineStarts[part], to = layout.partEnd(part);
        size_t lines = 1;
        for (size_t i = from; i < to; ++i) lines = std::max(lines, layout.headings[i].size());
        for (size_t k = 0; k < lines; ++k) {
            std::string line;
            for (size_t i = from; i < to; ++i) {
                if (i > from) line += ColSep;
                const auto& labels = layout.headings[i];
                const ColumnFormat* f = layout.formats[i];
                ColumnFormat::Justify j = f ? f->justify : ColumnFormat::Justify::Default;
                if (j == ColumnFormat::Justify::Default && layout.numeric[i]) j = ColumnFormat::Justify::Right;
                line += justified(k < labels.size() ? labels[k] : std::string(), layout.widths[i], j);
            }
            WriteRowLine(line, color, fsBold);
        }
        std::string underline;
        for (size_t i = from; i < to; ++i) {
            if (i > from) underline += ColSep;
            underline.append(static_cast<size_t>(std::max(layout.widths[i], 0)), '-');
        }
        WriteRowLine(underline, color, fsBold);
    }
}

bool TVxOracleScript::PrintBody(const RowLayout& layout, int color, bool limited)
{
    oracle::DataSet& ds = *dataSet_;
    const size_t n = layout.columns.size();
    std::string line;
    std::vector<std::string> scratch(n);
    std::vector<std::string_view> cells(n);
    std::vector<std::vector<std::string>> pieces(n);  // of the cells that wrap
    std::vector<size_t> partLines;  // of each part of the row, its lines
    const auto lineOf = [&](size_t i, size_t k) {
        if (!pieces[i].empty()) return k < pieces[i].size() ? std::string_view(pieces[i][k]) : std::string_view();
        return k == 0 ? cells[i] : std::string_view();
    };
    const int pageRoom = RowLinesPerPage(layout);
    int& linesOnPage = linesOnPage_;  // the page goes on from one batch of rows to the next
    return forEachPrintedRow(ds, limited, MaxRowCount, printedRows_, [this] { return StopRequested(); }, [&](size_t row) {
        for (size_t i = 0; i < n; ++i) {
            const int w = layout.widths[i];
            cells[i] = CellText(ds, row, layout.columns[i], layout.formats[i], scratch[i]);
            if (layout.numeric[i] && !ds.rows().isNull(row, layout.columns[i]))
                cells[i] = scratch[i] = fittedNumber(cells[i], w);
            pieces[i].clear();
            if (layout.wraps[i] && w > 0) pieces[i] = cellPieces(cells[i], w, layout.formats[i]);
        }
        ApplyBreaks(layout, row, cells, pieces, color, linesOnPage);
        partLines.assign(layout.lineStarts.size(), 1);
        int rowLines = 0;
        for (size_t part = 0; part < layout.lineStarts.size(); ++part) {
            for (size_t i = layout.lineStarts[part]; i < layout.partEnd(part); ++i)
                partLines[part] = std::max(partLines[part], pieces[i].size());
            rowLines += static_cast<int>(partLines[part]);
        }
        // A row that does not fit on the page starts the next one, headings first.
        if (pageRoom > 0 && linesOnPage > 0 && linesOnPage + rowLines > pageRoom) {
            WriteNewPage();
            if (Heading) PrintHeadings(layout, color);
            linesOnPage = 0;
        }
        linesOnPage += rowLines;
        for (size_t part = 0; part < layout.lineStarts.size(); ++part) {
            const size_t from = layout.lineStarts[part], to = layout.partEnd(part);
            for (size_t k = 0; k < partLines[part]; ++k) {
                line.clear();
                for (size_t i = from; i < to; ++i) {
                    if (i > from) line += ColSep;
                    appendCell(line, lineOf(i, k), layout.widths[i]);
                }
                WriteRowLine(line, color, 0);
            }
        }
    });
}

// BREAK before a row is printed: the blank lines or the new page its groups ask for where a
// break column's value changes, and blanks in place of break values that repeat.
void TVxOracleScript::ApplyBreaks(const RowLayout& layout, size_t row, std::vector<std::string_view>& cells,
                                  std::vector<std::vector<std::string>>& pieces, int color, int& linesOnPage)
{
    if (Breaks.empty())
        return;
    const oracle::DataSet& ds = *dataSet_;
    std::vector<std::string> values;
    std::vector<const BreakRule*> rules;
    std::vector<int> positions;  // in the layout; -1 for a column not printed
    for (const BreakRule& r : Breaks.rules) {
        for (int c = 0; c < ds.fieldCount(); ++c) {
            if (!SameName(ds.field(c).name, r.column))
                continue;
            std::string scratch;
            values.emplace_back(CellText(ds, row, c, FindColumnFormat(ColumnFormats, r.column), scratch));
            rules.push_back(&r);
            const auto at = std::find(layout.columns.begin(), layout.columns.end(), c);
            positions.push_back(at == layout.columns.end() ? -1 : static_cast<int>(at - layout.columns.begin()));
            break;
        }
    }
    const bool first = breakValues_.empty() && !breakRowSeen_;
    size_t changed = values.size();  // the outermost group that ends here
    for (size_t k = 0; k < values.size() && !first; ++k)
        if (values[k] != breakValues_[k]) { changed = k; break; }
    int skip = 0;
    bool page = false;
    for (size_t k = changed; k < values.size() && !first; ++k) {
        skip = std::max(skip, rules[k]->skip);
        page = page || rules[k]->skipPage;
    }
    if (const BreakRule* r = Breaks.row(); r && !first) {
        skip = std::max(skip, r->skip);
        page = page || r->skipPage;
    }
    if (page && linesOnPage > 0) {
        WriteNewPage();
        if (Heading) PrintHeadings(layout, color);
        linesOnPage = 0;
    } else {
        for (int s = 0; s < skip; ++s) WriteRowLine("", color, 0);
        linesOnPage += skip;
    }
    for (size_t k = 0; k < changed && !first; ++k)
        if (!rules[k]->duplicates && positions[k] >= 0) {
            cells[static_cast<size_t>(positions[k])] = {};
            pieces[static_cast<size_t>(positions[k])].clear();
        }
    breakValues_ = std::move(values);
    breakRowSeen_ = true;
}

// SET MARKUP CSV ON: a line of headings, then one line per row; text quoted, numbers not.
bool TVxOracleScript::PrintCsvRows(int color)
{
    oracle::DataSet& ds = *dataSet_;
    const bool limited = CurrentCommand && CurrentCommand->Kind == ckSelect;
    std::vector<int> columns;
    std::vector<const ColumnFormat*> formats;
    std::string line;
    for (int c = 0; c < ds.fieldCount(); ++c) {
        const ColumnFormat* f = ColumnFormats.empty() ? nullptr : FindColumnFormat(ColumnFormats, ds.field(c).name);
        if (f && f->noPrint) continue;
        if (!columns.empty()) line += CsvDelimiter;
        line += csvField(f && f->hasHeading ? f->heading : ds.field(c).name, CsvQuote, CsvDelimiter);
        columns.push_back(c);
        formats.push_back(f);
    }
    WriteSpacer();
    if (Heading && PageSize != 0)
        WriteOutput(line, color, true, 10, 0);
    std::string scratch;
    return forEachPrintedRow(ds, limited, MaxRowCount, printedRows_, [this] { return StopRequested(); }, [&](size_t row) {
        line.clear();
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) line += CsvDelimiter;
            const bool isNull = ds.rows().isNull(row, columns[i]);
            const std::string_view v = CellText(ds, row, columns[i], formats[i], scratch);
            const bool text = ds.field(columns[i]).kind != oracle::DataKind::Number && !isNull;
            line += csvField(TrimLeft(v), CsvQuote && text, CsvDelimiter);
        }
        WriteOutput(line, color, true, 10, 0);
    });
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
