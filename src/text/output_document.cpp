#include "text/output_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "text/text_encoding.h"

namespace tvx {

namespace {

constexpr std::string_view kFragmentEnd = "\\b0\\ul0\\cf0\\fs20";
constexpr std::string_view kLineBreak = " \\par ";

// The colour code of the document's colour table, or empty for a colour the table lacks.
std::string_view ColorCode(int color) {
    switch (color) {
    case clBlack: return "\\cf0 ";
    case clRed: return "\\cf1 ";
    case clNavy: return "\\cf2 ";
    case clMaroon: return "\\cf3 ";
    default: return {};
    }
}

std::string_view HtmlColor(int color) {
    switch (color) {
    case clBlack: return "#000000";
    case clRed: return "#ff0000";
    case clNavy: return "#000080";
    case clMaroon: return "#800000";
    default: return {};
    }
}

// Bytes that the RTF writer cannot copy as they are.
inline bool NeedsRtfTreatment(unsigned char c) {
    return c >= 0x80 || c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n';
}

void AppendUnicodeEscape(std::string& out, unsigned unit) {
    out += "\\u";
    out += std::to_string(static_cast<int16_t>(static_cast<uint16_t>(unit)));
    out += '?';
}

// Escaped text, line breaks as " \par ", characters outside ASCII as Windows-1251 bytes or
// \uN? escapes.
void AppendRtfBody(std::string& out, std::string_view text) {
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        size_t j = i;
        while (j < n && !NeedsRtfTreatment(static_cast<unsigned char>(text[j]))) ++j;
        out.append(text.substr(i, j - i));
        i = j;
        if (i == n) break;
        const char c = text[i];
        switch (c) {
        case '\\': out += "\\\\"; ++i; continue;
        case '{': out += "\\{"; ++i; continue;
        case '}': out += "\\}"; ++i; continue;
        case '\n': out += kLineBreak; ++i; continue;
        case '\r':
            if (i + 1 < n && text[i + 1] == '\n') {
                out += kLineBreak;
                i += 2;
            } else {
                out += c;  // a lone CR is not a line break here
                ++i;
            }
            continue;
        default: break;
        }
        const char32_t cp = NextCodePoint(text, i);
        if (std::optional<unsigned char> b = CodePointToCp1251(cp)) {
            out += static_cast<char>(*b);
        } else if (cp > 0xFFFF) {
            const char32_t v = cp - 0x10000;
            AppendUnicodeEscape(out, 0xD800 + (v >> 10));
            AppendUnicodeEscape(out, 0xDC00 + (v & 0x3FF));
        } else {
            AppendUnicodeEscape(out, cp);
        }
    }
}

// Plain text with CR LF and lone CR turned into LF.
void AppendPlain(std::string& out, std::string_view text) {
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        size_t cr = text.find('\r', i);
        if (cr == std::string_view::npos) cr = n;
        out.append(text.substr(i, cr - i));
        if (cr == n) break;
        out += '\n';
        i = cr + 1;
        if (i < n && text[i] == '\n') ++i;
    }
}

void AppendHtmlEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
}

std::string HtmlStyle(const OutputFragment& f) {
    std::string style;
    if (std::string_view color = HtmlColor(f.color); !color.empty()) {
        style += "color:";
        style += color;
        style += ';';
    }
    if (f.styles & fsBold) style += "font-weight:bold;";
    if (f.styles & fsItalic) style += "font-style:italic;";
    if (f.styles & (fsUnderline | fsStrikeOut)) {
        style += "text-decoration:";
        if (f.styles & fsUnderline) style += " underline";
        if (f.styles & fsStrikeOut) style += " line-through";
        style += ';';
    }
    if (f.size != 10) style += "font-size:" + std::to_string(f.size) + "pt;";
    return style;
}

[[noreturn]] void ThrowWriteError(const std::string& path, int err) {
    throw std::runtime_error("Не удалось записать в файл " + path + ": " + std::strerror(err));
}

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            ThrowWriteError(path, err);
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

}  // namespace

void OutputDocument::write(std::string_view text, int color, bool newParagraph, int size, unsigned styles,
                           const std::string* spoolFile) {
    // The spool copy comes first: when it fails, the fragment is not added either.
    if (spoolFile != nullptr) AppendToFile(text, *spoolFile, newParagraph);
    if (text.size() > std::numeric_limits<uint32_t>::max()) throw std::length_error("output fragment too long");
    ChunkedArena::Ref ref = arena_.position();
    arena_.append(ref, 0, text);
    const int16_t points = static_cast<int16_t>(std::clamp(size, 1, 1638));  // RTF's largest font size
    meta_.push_back(Meta{ref, static_cast<uint32_t>(text.size()), color, points, static_cast<uint8_t>(styles),
                         newParagraph});
}

void OutputDocument::clear() {
    // The first block of the arena stays for reuse: a console that prints and clears each
    // fragment must not allocate for each one.
    arena_.clear();
    meta_.clear();
}

OutputFragment OutputDocument::fragment(size_t index) const {
    if (index >= meta_.size()) throw std::out_of_range("output fragment index out of range");
    const Meta& m = meta_[index];
    return OutputFragment{textOf(m), m.color, m.newParagraph, m.size, m.styles};
}

void OutputDocument::append(const OutputDocument& other) {
    if (&other == this) {
        const OutputDocument copy = other;
        append(copy);
        return;
    }
    for (size_t i = 0; i < other.meta_.size(); ++i) {
        const Meta& m = other.meta_[i];
        write(other.textOf(m), m.color, m.newParagraph, m.size, m.styles);
    }
}

void OutputDocument::appendRtf(std::string& out, size_t index) const {
    const Meta& m = meta_[index];
    // The style codes stand in front of each other, so the last one applied comes first.
    if (m.styles & fsUnderline) out += "\\ul ";
    if (m.styles & fsStrikeOut) out += "\\strike ";
    if (m.styles & fsItalic) out += "\\i ";
    if (m.styles & fsBold) out += "\\b ";
    out += ColorCode(m.color);
    if (m.size != 10) {
        out += "\\fs";
        out += std::to_string(static_cast<long long>(m.size) * 2);
        out += ' ';
    }
    AppendRtfBody(out, textOf(m));
    out += kFragmentEnd;
    if (m.newParagraph) out += "\\par";
}

std::string OutputDocument::rtfFragment(size_t index) const {
    if (index >= meta_.size()) throw std::out_of_range("output fragment index out of range");
    std::string out;
    out.reserve(meta_[index].length + 48);
    appendRtf(out, index);
    return out;
}

std::string OutputDocument::asRtf() const {
    std::string out;
    out.reserve(kRtfHeader.size() + arena_.bytesReserved() + meta_.size() * 32 + 1);
    out += kRtfHeader;
    for (size_t i = 0; i < meta_.size(); ++i) {
        appendRtf(out, i);
        out += "\r\n";
    }
    out += '}';
    return out;
}

std::string OutputDocument::asPlainText() const {
    std::string out;
    out.reserve(arena_.bytesReserved() + meta_.size());
    for (size_t i = 0; i < meta_.size(); ++i) {
        const Meta& m = meta_[i];
        AppendPlain(out, textOf(m));
        if (m.newParagraph) out += '\n';
    }
    return out;
}

std::string OutputDocument::asHtml() const {
    std::string out;
    out.reserve(arena_.bytesReserved() + meta_.size() * 48 + 256);
    out +=
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Tarvex</title>\n</head>\n<body>\n"
        "<pre style=\"font-family:'Courier New','Liberation Mono',monospace;font-size:10pt\">";
    std::string plain;
    for (size_t i = 0; i < meta_.size(); ++i) {
        const OutputFragment f = fragment(i);
        plain.clear();
        AppendPlain(plain, f.text);
        if (!plain.empty()) {
            const std::string style = HtmlStyle(f);
            if (!style.empty()) out += "<span style=\"" + style + "\">";
            AppendHtmlEscaped(out, plain);
            if (!style.empty()) out += "</span>";
        }
        if (f.newParagraph) out += '\n';
    }
    out += "</pre>\n</body>\n</html>\n";
    return out;
}

namespace {

// Builds the RTF bytes fragment by fragment as the reader asks for them.
class RtfStreamBuf : public std::streambuf {
public:
    explicit RtfStreamBuf(const OutputDocument& doc) : doc_(doc) {}

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        buffer_.clear();
        while (buffer_.size() < 64 * 1024 && stage_ != Stage::Done) {
            switch (stage_) {
            case Stage::Header:
                buffer_ += kRtfHeader;
                stage_ = Stage::Fragments;
                break;
            case Stage::Fragments:
                if (next_ < doc_.size()) {
                    doc_.appendRtf(buffer_, next_++);
                    buffer_ += "\r\n";
                } else {
                    stage_ = Stage::Closing;
                }
                break;
            case Stage::Closing:
                buffer_ += '}';
                stage_ = Stage::Done;
                break;
            case Stage::Done: break;
            }
        }
        if (buffer_.empty()) return traits_type::eof();
        setg(buffer_.data(), buffer_.data(), buffer_.data() + buffer_.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    enum class Stage { Header, Fragments, Closing, Done };
    const OutputDocument& doc_;
    Stage stage_ = Stage::Header;
    size_t next_ = 0;
    std::string buffer_;
};

class RtfStream : public std::istream {
public:
    explicit RtfStream(const OutputDocument& doc) : std::istream(nullptr), buf_(doc) { rdbuf(&buf_); }

private:
    RtfStreamBuf buf_;
};

}  // namespace

std::unique_ptr<std::istream> OutputDocument::rtfStream() const { return std::make_unique<RtfStream>(*this); }

void AppendToFile(std::string_view text, const std::string& path, bool lineEnd) {
    // Opened for each call and closed at once, so other programs may read the file meanwhile.
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) ThrowWriteError(path, errno);
    WriteAll(fd, text, path);
    if (lineEnd) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            int err = errno;
            ::close(fd);
            ThrowWriteError(path, err);
        }
        if (st.st_size > 0) WriteAll(fd, "\r\n", path);
    }
    if (::close(fd) != 0) ThrowWriteError(path, errno);
}

}  // namespace tvx
