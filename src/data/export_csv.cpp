// CSV export by RFC 4180: commas, CR LF, a value with a comma, quote or line break in quotes with
// its quotes doubled; UTF-8 with a byte-order mark, so that spreadsheet programs read Cyrillic.
#include "data/grid_export.h"

namespace tvx {

namespace {

void writeField(ExportSink& out, std::string_view value)
{
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.write(value);
        return;
    }
    out.write("\"");
    size_t pos = 0;
    for (size_t quote = value.find('"'); quote != std::string_view::npos; quote = value.find('"', pos)) {
        out.write(value.substr(pos, quote + 1 - pos));
        out.write("\"");
        pos = quote + 1;
    }
    out.write(value.substr(pos));
    out.write("\"");
}

}  // namespace

void WriteCsv(const TTableResult& result, ExportSink& out)
{
    out.write("\xEF\xBB\xBF");
    TextLayout layout;
    layout.rowEnd = "\r\n";
    layout.cell = [](ExportSink& sink, int column, bool) {
        if (column > 0)
            sink.write(",");
    };
    layout.value = writeField;
    WriteTable(result, out, layout);
}

}  // namespace tvx
