// Export of all rows of the table view's result to a file, in the formats of the export
// dialog. A file appears under its name only when it was written whole.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "data/table_result.h"

namespace tvx {

enum class ExportFormat { Excel, Text, Csv, Html, Rtf };

// Throws std::runtime_error with a message for the user when the file cannot be written; no
// file (and no part of one) is left behind then.
void ExportResult(const TTableResult& result, const std::string& path, ExportFormat format);

// A file written through a large buffer; every failure throws with the system's reason.
class ExportSink {
public:
    explicit ExportSink(const std::string& path);
    ~ExportSink();
    ExportSink(const ExportSink&) = delete;
    ExportSink& operator=(const ExportSink&) = delete;
    void write(std::string_view text);
    void finish();

private:
    void flush();
    std::FILE* file_ = nullptr;
    std::string buffer_;
};

// The frame the text formats share: a row of titles, then a row per result row. `cell` writes
// what goes before a cell's text (separators, tags), `after` (`titleAfter` for a title) what
// follows it.
struct TextLayout {
    std::string rowStart, rowEnd, after, titleAfter;
    std::function<void(ExportSink& out, int column, bool title)> cell;
    std::function<void(ExportSink& out, std::string_view value)> value;
};
void WriteTable(const TTableResult& result, ExportSink& out, const TextLayout& layout);

// The writers, one per format (export_*.cpp).
void WriteXlsx(const TTableResult& result, const std::string& path);
void WriteText(const TTableResult& result, ExportSink& out);
void WriteCsv(const TTableResult& result, ExportSink& out);
void WriteHtml(const TTableResult& result, ExportSink& out);
void WriteRtf(const TTableResult& result, ExportSink& out);

}  // namespace tvx
