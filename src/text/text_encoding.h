// Reading text files: UTF-8 (a BOM is skipped) or, when a file is not valid UTF-8,
// Windows-1251; and the conversions the RTF document needs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tvx {

bool IsValidUtf8(std::string_view s);
std::string Cp1251ToUtf8(std::string_view s);
// The Windows-1251 byte of a code point, or nothing when the code page cannot hold it.
std::optional<unsigned char> CodePointToCp1251(char32_t cp);
// Decodes one code point at s[i] and advances i; an invalid byte decodes as itself.
char32_t NextCodePoint(std::string_view s, size_t& i);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t cp);

enum class TextEncoding { Utf8, Cp1251 };

struct TextFile {
    std::vector<std::string> lines;  // UTF-8, without line ends (CR LF, LF or CR)
    TextEncoding encoding = TextEncoding::Utf8;
    bool binary = false;             // the file holds NUL bytes
};

// A file's whole text, decoded as ReadTextFile does, with its line ends kept: for readers that
// keep the lines in one block (a script of a million lines is then no million strings).
struct TextFileText {
    std::string text;
    TextEncoding encoding = TextEncoding::Utf8;
    bool binary = false;
};

// Throws std::runtime_error with a readable message when the file cannot be read.
TextFile ReadTextFile(const std::string& path);
TextFileText ReadTextFileText(const std::string& path);
// Splits text at CR LF, LF or CR.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace tvx
