// The string operations the engine and the console commands parse their text with. They are
// exact about single delimiters, positions and padding; positions are 1-based and count
// characters (UTF-8 code points), so Cyrillic text lines up. "Blank" is a character with a code
// up to 32; "trim" removes blanks at both ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tvx {

// --- Characters of UTF-8 text -------------------------------------------------------------
// Number of code points (a byte that is not a continuation byte counts as one).
size_t Utf8Length(std::string_view s);
// Byte index of the code point with 0-based character index `chars` (s.size() when past the end).
size_t Utf8ByteOffset(std::string_view s, size_t chars);
// The first `chars` characters.
std::string Utf8Left(std::string_view s, size_t chars);
// Characters [from, from + count) (0-based character index).
std::string Utf8Mid(std::string_view s, size_t from, size_t count = std::string::npos);

std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// Letters a to z upper-cased, every other character unchanged.
std::string UpperAscii(std::string_view s);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);  // a-z / A-Z only
// Letters a to z and the Cyrillic letters (UTF-8) upper-cased, every other character unchanged.
std::string UpperLetters(std::string_view s);
// Equal ignoring the case of a-z and of Cyrillic letters: how names of definitions and bind
// variables are compared.
bool SameName(std::string_view a, std::string_view b);
// Whether an upper-cased `word` spells `full` shortened to no fewer than `shortest` letters
// (SQL*Plus's abbreviations: L, LI, LIS, LIST).
bool IsAbbreviation(std::string_view word, std::string_view full, size_t shortest);

// --- Words and positions ------------------------------------------------------------------
// Word n (1-based) of s cut at every single delimiter character; empty when s has fewer than
// n - 1 delimiters.
std::string ExtractWord(int n, std::string_view s, std::string_view delimiters = " ");
// Character position where word n begins (after the (n-1)-th space); length + 1 when there are
// fewer spaces, and for n below 2.
int WordStart(std::string_view s, int n);
int CountSpaces(std::string_view s);
// The listed words (space-delimited), each appended after one space, leading blanks removed.
std::string JoinWords(std::string_view s, const std::vector<int>& indexes);
// Characters of s that are in delimiters, plus one when s is not empty.
int CountSegments(std::string_view s, std::string_view delimiters);

// --- Cutting at delimiters ----------------------------------------------------------------
// The special delimiter entry meaning "the end of the text".
inline constexpr std::string_view kEndOfString = "eostr";
// From character position `from` up to the nearest delimiter (or the end, with kEndOfString),
// trimmed; empty when no delimiter follows.
std::string TextUntil(std::string_view s, const std::vector<std::string>& delimiters, int from);
// After the first occurrence of key up to the nearest delimiter (or the end), trimmed; empty
// when the key does not occur.
std::string ValueAfter(std::string_view s, std::string_view key, const std::vector<std::string>& delimiters);
// s padded with spaces to `width` characters.
std::string PadRight(std::string_view s, int width);
// s with a tab after every `width` characters (also after the last chunk when the length is a
// multiple of width).
std::string InsertBreaks(std::string_view s, int width);

// --- Characters ---------------------------------------------------------------------------
std::string CollapseSpaces(std::string_view s);
std::string DeleteChars(std::string_view s, std::string_view chars);

// --- Script text --------------------------------------------------------------------------
// Removes comments from one line; inBlock carries an open block comment from line to line.
std::string StripLineComments(std::string_view line, bool& inBlock);
// Removes comments from a whole text; with keepHints a comment whose third character is "+"
// stays as text. The result is trimmed.
std::string RemoveComments(std::string_view s, bool keepHints);
// Trailing blanks removed; then the last ";" removed when only blanks or comments follow it.
std::string StripFinalSemicolon(std::string_view s);
// The names that follow ampersands (see the substitution rules).
std::vector<std::string> SubstitutionNames(std::string_view s);

// --- Numbers and types --------------------------------------------------------------------
// "1 строка", "3 строки", "12 строк" ...
std::string RowsText(long long n);
int TypeCode(std::string_view name);
std::string TypeName(int code);
int DriverTypeCode(int code);

}  // namespace tvx
