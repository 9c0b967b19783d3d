// RTF export: a table in Windows-1251 with the titles in bold; a character the code page cannot
// hold is written as a \uN? escape.
#include <algorithm>
#include <cstdio>

#include "data/grid_export.h"
#include "text/text_encoding.h"

namespace tvx {

namespace {

void writeEscaped(ExportSink& out, std::string_view value)
{
    std::string piece;
    for (size_t i = 0; i < value.size();) {
        const char32_t cp = NextCodePoint(value, i);
        if (cp == '\\' || cp == '{' || cp == '}') {
            piece += '\\';
            piece += static_cast<char>(cp);
        } else if (cp == '\n') {
            piece += "\\line ";
        } else if (cp == '\r') {
        } else if (cp < 0x80) {
            piece += static_cast<char>(cp);
        } else if (auto byte = CodePointToCp1251(cp)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\'%02x", *byte);
            piece += hex;
        } else {
            // RTF counts in signed 16-bit units: a character past them goes as its surrogate pair.
            auto unit = [&piece](unsigned u) { piece += "\\u" + std::to_string(static_cast<int16_t>(u)) + "?"; };
            if (cp > 0xFFFF) {
                unit(0xD800 + ((cp - 0x10000) >> 10));
                unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                unit(cp);
            }
        }
    }
    out.write(piece);
}

// A row's cell boundaries, in twips, from the longest values of the columns.
std::string rowDefinition(const TTableResult& result)
{
    std::string row = "\\trowd\\trgaph70";
    int right = 0;
    for (int c = 0; c < result.columnCount(); ++c) {
        const int tag = c < static_cast<int>(result.tags.size()) ? result.tags[static_cast<size_t>(c)] : 0;
        const int chars = std::clamp(std::max(tag, static_cast<int>(result.column(c).name.size())), 4, 40);
        right += 140 + chars * 110;
        row += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" + std::to_string(right);
    }
    return row + "\r\n";
}

}  // namespace

void WriteRtf(const TTableResult& result, ExportSink& out)
{
    out.write("{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Tahoma;}}\r\n\\f0\\fs18\r\n");
    TextLayout layout;
    layout.rowStart = rowDefinition(result);
    layout.rowEnd = "\\row\r\n";
    layout.cell = [&result](ExportSink& sink, int column, bool title) {
        sink.write(title ? "\\pard\\intbl\\b "
                   : result.column(column).kind == oracle::DataKind::Number ? "\\pard\\intbl\\qr "
                                                                             : "\\pard\\intbl ");
    };
    layout.value = writeEscaped;
    layout.after = "\\cell ";
    layout.titleAfter = "\\b0\\cell ";
    WriteTable(result, out, layout);
    out.write("\\pard\r\n}\r\n");
}

}  // namespace tvx
