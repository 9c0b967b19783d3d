// The output document: every visible line of a run is a fragment written here. Each fragment
// keeps its plain text and attributes; the RTF of a fragment and of the whole document is
// produced from them on demand.
#pragma once

#include <cstdint>
#include <deque>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/chunked_arena.h"
#include "util/chunked_vector.h"

namespace tvx {

// Colour values: red in the lowest byte, then green, then blue.
inline constexpr int clBlack = 0;
inline constexpr int clRed = 255;
inline constexpr int clNavy = 0x800000;
inline constexpr int clMaroon = 128;
// "No colour code": the text takes the current colour.
inline constexpr int clDefault = 0x20000000;

// Font styles (a set of bits).
inline constexpr unsigned fsBold = 1;
inline constexpr unsigned fsItalic = 2;
inline constexpr unsigned fsUnderline = 4;
inline constexpr unsigned fsStrikeOut = 8;

struct OutputFragment {
    std::string_view text;  // UTF-8, may hold CR LF or LF
    int color = clBlack;
    bool newParagraph = false;
    int size = 10;
    unsigned styles = 0;
};

class OutputDocument {
public:
    // Appends one fragment. When spoolFile is given, the plain text goes to that file first;
    // if that fails the error propagates and the fragment is not added.
    void write(std::string_view text, int color, bool newParagraph, int size, unsigned styles,
               const std::string* spoolFile = nullptr);
    void clear();
    size_t size() const { return meta_.size(); }
    bool empty() const { return meta_.empty(); }
    // The text view points into the document: valid until the next write, append or clear.
    OutputFragment fragment(size_t index) const;
    // Appends every fragment of another document (a nested script's output).
    void append(const OutputDocument& other);

    // The RTF of one fragment (Windows-1251 bytes; characters it cannot hold as \uN?).
    std::string rtfFragment(size_t index) const;
    // Appends the RTF of one fragment to `out`.
    void appendRtf(std::string& out, size_t index) const;
    // The whole document: header, every fragment followed by CR LF, closing brace.
    std::string asRtf() const;
    // The same bytes as a stream that builds them as they are read, so a long document is
    // never held twice. The document must not change while the stream is read.
    std::unique_ptr<std::istream> rtfStream() const;
    // The document as plain UTF-8 text with LF line ends.
    std::string asPlainText() const;
    // The document as a small HTML page with the same colours and styles.
    std::string asHtml() const;

private:
    struct Meta {
        ChunkedArena::Ref ref;
        uint32_t length;
        int32_t color;
        int16_t size;  // points, kept small: a long run holds a million of these
        uint8_t styles;
        bool newParagraph;
    };
    std::string_view textOf(const Meta& m) const { return arena_.view(m.ref, m.length); }

    ChunkedArena arena_;
    ChunkedVector<Meta> meta_;  // never copies what it holds as it grows
};

inline constexpr std::string_view kRtfHeader =
    "{\\rtf\\ansi {\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red0\\green0\\blue128;"
    "\\red128\\green0\\blue0;\\red0\\green0\\blue128;}{\\fonttbl\\f0\\fnil\\fcharset204 Courier New;}\\f0\\fs20";

// Appends text to a file (created when missing), then CR LF when lineEnd is set and the file is
// not empty. Throws std::runtime_error with a readable message when the file cannot be written.
void AppendToFile(std::string_view text, const std::string& path, bool lineEnd);

}  // namespace tvx
