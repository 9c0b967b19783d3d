// Text export: a line of titles, then a line per row; tabs between the values, CR LF, UTF-8.
#include "data/grid_export.h"

namespace tvx {

void WriteText(const TTableResult& result, ExportSink& out)
{
    TextLayout layout;
    layout.rowEnd = "\r\n";
    layout.cell = [](ExportSink& sink, int column, bool) {
        if (column > 0)
            sink.write("\t");
    };
    layout.value = [](ExportSink& sink, std::string_view value) { sink.write(value); };
    WriteTable(result, out, layout);
}

}  // namespace tvx
