#include "data/grid_export.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace tvx {

namespace {

constexpr size_t kBufferSize = 1 << 20;

// The writers throw the reason alone; ExportResult names the file.
std::runtime_error systemError()
{
    return std::runtime_error(std::strerror(errno));
}

void WriteFormat(const TTableResult& result, const std::string& path, ExportFormat format)
{
    if (format == ExportFormat::Excel) {
        WriteXlsx(result, path);
        return;
    }
    ExportSink out(path);
    switch (format) {
    case ExportFormat::Text: WriteText(result, out); break;
    case ExportFormat::Csv: WriteCsv(result, out); break;
    case ExportFormat::Html: WriteHtml(result, out); break;
    case ExportFormat::Rtf: WriteRtf(result, out); break;
    case ExportFormat::Excel: break;
    }
    out.finish();
}

}  // namespace

ExportSink::ExportSink(const std::string& path)
{
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_)
        throw systemError();
    buffer_.reserve(kBufferSize);
}

ExportSink::~ExportSink()
{
    if (file_)
        std::fclose(file_);
}

void ExportSink::write(std::string_view text)
{
    buffer_.append(text);
    if (buffer_.size() >= kBufferSize)
        flush();
}

void ExportSink::flush()
{
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
        throw systemError();
    buffer_.clear();
}

void ExportSink::finish()
{
    flush();
    std::FILE* file = file_;
    file_ = nullptr;
    // A full disk may show only when the last blocks go out.
    const bool ok = std::fflush(file) == 0 && ::fsync(fileno(file)) == 0;
    const int error = errno;
    if (std::fclose(file) != 0 || !ok)
        throw std::runtime_error(std::strerror(ok ? errno : error));
}

void WriteTable(const TTableResult& result, ExportSink& out, const TextLayout& layout)
{
    const int columns = result.columnCount();
    out.write(layout.rowStart);
    for (int c = 0; c < columns; ++c) {
        layout.cell(out, c, true);
        layout.value(out, result.column(c).name);
        out.write(layout.titleAfter);
    }
    out.write(layout.rowEnd);
    for (size_t r = 0; r < result.rowCount(); ++r) {
        out.write(layout.rowStart);
        for (int c = 0; c < columns; ++c) {
            layout.cell(out, c, false);
            if (!result.isNull(r, c))
                layout.value(out, result.text(r, c));
            out.write(layout.after);
        }
        out.write(layout.rowEnd);
    }
}

void ExportResult(const TTableResult& result, const std::string& path, ExportFormat format)
{
    // Written beside the target under a passing name, then renamed over it.
    const std::filesystem::path target(path);
    const std::filesystem::path part =
        target.parent_path() / ("." + target.filename().string() + ".part" + std::to_string(::getpid()));
    try {
        WriteFormat(result, part.string(), format);
        std::filesystem::rename(part, target);
    } catch (const std::filesystem::filesystem_error& e) {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        throw std::runtime_error("Не удалось записать файл " + path + ": " + e.code().message());
    } catch (const std::exception& e) {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        throw std::runtime_error("Не удалось записать файл " + path + ": " + e.what());
    }
}

}  // namespace tvx
