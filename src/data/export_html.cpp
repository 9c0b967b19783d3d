// HTML export: one table, titles in a head row, numbers aligned right, UTF-8.
#include "data/grid_export.h"

namespace tvx {

namespace {

void writeEscaped(ExportSink& out, std::string_view value)
{
    size_t pos = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        const char* entity = nullptr;
        switch (value[i]) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '"': entity = "&quot;"; break;
        case '\n': entity = "<br>"; break;
        case '\r': entity = ""; break;  // CR LF is one break
        default: continue;
        }
        out.write(value.substr(pos, i - pos));
        out.write(entity);
        pos = i + 1;
    }
    out.write(value.substr(pos));
}

}  // namespace

void WriteHtml(const TTableResult& result, ExportSink& out)
{
    out.write("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>Export</title>\r\n"
              "<style>table{border-collapse:collapse;font-family:Tahoma,sans-serif;font-size:10pt}"
              "th,td{border:1px solid #999;padding:2px 4px;white-space:pre}th{background:#eee}"
              ".n{text-align:right}</style>\r\n</head>\r\n<body>\r\n<table>\r\n");
    TextLayout layout;
    layout.rowStart = "<tr>";
    layout.rowEnd = "</tr>\r\n";
    layout.cell = [&result](ExportSink& sink, int column, bool title) {
        sink.write(title ? "<th>" : result.column(column).kind == oracle::DataKind::Number ? "<td class=\"n\">" : "<td>");
    };
    layout.value = writeEscaped;
    layout.after = "</td>";
    layout.titleAfter = "</th>";
    WriteTable(result, out, layout);
    out.write("</table>\r\n</body>\r\n</html>\r\n");
}

}  // namespace tvx
