// Excel export: a real .xlsx workbook through libxlsxwriter. Numbers go as numbers, dates as
// Excel dates, everything else as text; the titles in bold. Rows stream to the file as they are
// written (constant memory), so a million rows cost little.
#include <xlsxwriter.h>

#include <algorithm>
#include <stdexcept>

#include "data/cell_values.h"
#include "data/grid_export.h"
#include "text/vx_str_utils.h"

namespace tvx {

namespace {

constexpr size_t kMaxRows = 1048576;         // a sheet's rows, the titles included
constexpr size_t kMaxStringBytes = 32767;    // Excel's longest cell text

struct Workbook {
    lxw_workbook* book = nullptr;
    ~Workbook()
    {
        if (book)
            workbook_close(book);  // after a failure: frees it; the part file is removed anyway
    }
};

void check(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        throw std::runtime_error(lxw_strerror(error));
}

struct Formats {
    lxw_format* date;
    lxw_format* dateTime;
};

// `buffer` is the text made a C string, kept from cell to cell so it is not allocated anew.
void writeCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const oracle::ColumnInfo& column,
               std::string_view text, const Formats& formats, std::string& buffer)
{
    if (column.kind == oracle::DataKind::Number) {
        if (const auto number = NumberValue(text)) {
            check(worksheet_write_number(sheet, row, col, *number, nullptr));
            return;
        }
    } else if (column.kind == oracle::DataKind::Date) {
        if (const auto date = DateValueOf(text)) {
            lxw_datetime value{date->year, date->month, date->day, date->hour, date->minute, double(date->second)};
            check(worksheet_write_datetime(sheet, row, col, &value, date->hasTime ? formats.dateTime : formats.date));
            return;
        }
    }
    buffer.assign(text.substr(0, kMaxStringBytes));
    if (buffer.size() < text.size())
        buffer = Utf8Left(buffer, Utf8Length(buffer) - 1);  // not a cut character at the end
    check(worksheet_write_string(sheet, row, col, buffer.c_str(), nullptr));
}

}  // namespace

void WriteXlsx(const TTableResult& result, const std::string& path)
{
    if (result.rowCount() + 1 > kMaxRows)
        throw std::runtime_error("лист Excel вмещает не более " + std::to_string(kMaxRows - 1) + " строк");
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    Workbook book;
    book.book = workbook_new_opt(path.c_str(), &options);
    if (!book.book)
        throw std::runtime_error("файл не может быть создан");
    lxw_worksheet* sheet = workbook_add_worksheet(book.book, nullptr);
    lxw_format* bold = workbook_add_format(book.book);
    format_set_bold(bold);
    const Formats formats{workbook_add_format(book.book), workbook_add_format(book.book)};
    format_set_num_format(formats.date, "dd.mm.yyyy");
    format_set_num_format(formats.dateTime, "dd.mm.yyyy hh:mm:ss");
    const int columns = result.columnCount();
    for (int c = 0; c < columns; ++c) {
        const int tag = c < static_cast<int>(result.tags.size()) ? result.tags[static_cast<size_t>(c)] : 0;
        const double width = std::clamp<double>(std::max<double>(tag, Utf8Length(result.column(c).name)) + 2, 8, 60);
        check(worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width, nullptr));
        check(worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), result.column(c).name.c_str(), bold));
    }
    std::string buffer;
    for (size_t r = 0; r < result.rowCount(); ++r)
        for (int c = 0; c < columns; ++c)
            if (!result.isNull(r, c))
                writeCell(sheet, static_cast<lxw_row_t>(r + 1), static_cast<lxw_col_t>(c), result.column(c),
                          result.text(r, c), formats, buffer);
    lxw_workbook* done = book.book;
    book.book = nullptr;
    check(workbook_close(done));
}

}  // namespace tvx
