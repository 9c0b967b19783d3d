#include "oracle/drivers/sandbox/functions/character_functions.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "oracle/drivers/sandbox/functions/decimal_rounding.h"
#include "oracle/drivers/sandbox/functions/linguistic_case.h"
#include "oracle/drivers/sandbox/functions/sql_function_values.h"
#include "oracle/drivers/sandbox/functions/sql_functions.h"
#include "oracle/drivers/sandbox/functions/unicode_text.h"

namespace tvx::oracle::sandbox {
namespace {

template <LetterCase how>
void fnCase(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) return sqlite3_result_null(c);
    resultText(c, linguisticCase(textOf(a[0]), how, {}));
}

// NLS_UPPER (text, 'NLS_SORT = XGerman'): the sort's case rules; a NULL parameter gives NULL.
template <LetterCase how>
void fnNlsCase(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    std::optional<std::string> sort = nlsSortParameter(textOf(a[1]));
    if (!sort) return resultError(c, 12702, "invalid NLS parameter string used in SQL function");
    resultText(c, linguisticCase(textOf(a[0]), how, *sort));
}

void fnAscii(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) return sqlite3_result_null(c);
    std::wstring w = decodeUtf8(textOf(a[0]));
    if (w.empty()) return sqlite3_result_null(c);
    sqlite3_result_int64(c, static_cast<long long>(w[0]));
}

void fnReverse(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) return sqlite3_result_null(c);
    std::wstring w = decodeUtf8(textOf(a[0]));
    std::reverse(w.begin(), w.end());
    resultText(c, encodeUtf8(w));
}

void fnLengthb(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) return sqlite3_result_null(c);
    sqlite3_result_int64(c, static_cast<long long>(textOf(a[0]).size()));
}

void fnSame(sqlite3_context* c, int, sqlite3_value** a) { sqlite3_result_value(c, a[0]); }

// UNISTR('\0041\\'): \XXXX is a UTF-16 code unit (pairs make one character), \\ a backslash.
void fnUnistr(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) return sqlite3_result_null(c);
    std::string_view s = textOf(a[0]);
    std::wstring out;
    std::wstring in = decodeUtf8(s);
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != L'\\') {
            out += in[i];
            continue;
        }
        if (i + 1 < in.size() && in[i + 1] == L'\\') {
            out += L'\\';
            ++i;
            continue;
        }
        if (i + 4 >= in.size()) return resultError(c, 30186, "'\\' must be followed by four hexadecimal characters or another '\\'");
        unsigned unit = 0;
        for (size_t k = 1; k <= 4; ++k) {
            wchar_t h = in[i + k];
            int d = h >= L'0' && h <= L'9' ? h - L'0' : h >= L'a' && h <= L'f' ? h - L'a' + 10 : h >= L'A' && h <= L'F' ? h - L'A' + 10 : -1;
            if (d < 0) return resultError(c, 30186, "'\\' must be followed by four hexadecimal characters or another '\\'");
            unit = unit * 16 + static_cast<unsigned>(d);
        }
        i += 4;
        if (unit >= 0xDC00 && unit <= 0xDFFF && !out.empty() && out.back() >= 0xD800 && out.back() <= 0xDBFF)
            out.back() = static_cast<wchar_t>(0x10000 + ((static_cast<unsigned>(out.back()) - 0xD800) << 10) + (unit - 0xDC00));
        else
            out += static_cast<wchar_t>(unit);
    }
    resultText(c, encodeUtf8(out));
}

// ASCIISTR: characters past ASCII as \XXXX (UTF-16 units), a backslash as \005C.
void fnAsciistr(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) return sqlite3_result_null(c);
    std::string out;
    char buf[8];
    for (wchar_t w : decodeUtf8(textOf(a[0]))) {
        auto cp = static_cast<unsigned>(w);
        if (cp < 0x80 && cp != '\\') {
            out += static_cast<char>(cp);
            continue;
        }
        if (cp >= 0x10000) {
            std::snprintf(buf, sizeof buf, "\\%04X", 0xD800 + ((cp - 0x10000) >> 10));
            out += buf;
            cp = 0xDC00 + ((cp - 0x10000) & 0x3FF);
        }
        std::snprintf(buf, sizeof buf, "\\%04X", cp);
        out += buf;
    }
    resultText(c, out);
}

void fnBitand(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    sqlite3_result_int64(c, sqlite3_value_int64(a[0]) & sqlite3_value_int64(a[1]));
}

// BIN_TO_NUM(1, 0, 1) is 5: each argument one bit, the most significant first.
void fnBinToNum(sqlite3_context* c, int n, sqlite3_value** a)
{
    int64_t v = 0;
    for (int i = 0; i < n; ++i) {
        if (isNull(a[i])) return sqlite3_result_null(c);
        double bit = sqlite3_value_double(a[i]);
        if ((bit != 0 && bit != 1) || n > 62) return resultError(c, 1760, "illegal argument for function");
        v = v * 2 + static_cast<int64_t>(bit);
    }
    sqlite3_result_int64(c, v);
}

void fnNanvl(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    double v = sqlite3_value_double(a[0]);
    sqlite3_result_value(c, std::isnan(v) ? a[1] : a[0]);
}

// REMAINDER(m, n): m - n * N, N the integer nearest m / n (the even one at a half).
void fnRemainder(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    double m = sqlite3_value_double(a[0]), n = sqlite3_value_double(a[1]);
    if (n == 0) return resultError(c, 1476, "divisor is equal to zero");
    resultNumber(c, m - n * std::nearbyint(m / n));
}

// WIDTH_BUCKET(expr, low, high, buckets): 0 below low, buckets + 1 at or above high.
void fnWidthBucket(sqlite3_context* c, int, sqlite3_value** a)
{
    for (int k = 0; k < 4; ++k)
        if (isNull(a[k])) return sqlite3_result_null(c);
    double x = sqlite3_value_double(a[0]), low = sqlite3_value_double(a[1]), high = sqlite3_value_double(a[2]);
    long long n = sqlite3_value_int64(a[3]);
    if (n <= 0) return resultError(c, 30494, "The argument [4] of WIDTH_BUCKET function is NULL or invalid.");
    if (low == high) return resultError(c, 30494, "The argument [3] of WIDTH_BUCKET function is NULL or invalid.");
    long long b;
    if (low < high) b = x < low ? 0 : x >= high ? n + 1 : static_cast<long long>(std::floor((x - low) * static_cast<double>(n) / (high - low))) + 1;
    else b = x > low ? 0 : x <= high ? n + 1 : static_cast<long long>(std::floor((low - x) * static_cast<double>(n) / (low - high))) + 1;
    sqlite3_result_int64(c, b);
}

// ORA_HASH(expr [, max_bucket [, seed]]): a stable hash of the value's text into 0..max_bucket.
void fnOraHash(sqlite3_context* c, int n, sqlite3_value** a)
{
    if (isNull(a[0])) return sqlite3_result_null(c);
    unsigned long long maxBucket = n > 1 ? static_cast<unsigned long long>(sqlite3_value_int64(a[1])) : 4294967295ULL;
    unsigned long long h = 1469598103934665603ULL ^ (n > 2 ? static_cast<unsigned long long>(sqlite3_value_int64(a[2])) : 0);
    for (unsigned char ch : textOf(a[0])) {
        h ^= ch;
        h *= 1099511628211ULL;
    }
    sqlite3_result_int64(c, static_cast<long long>((h ^ (h >> 32)) % (maxBucket + 1)));
}

// SYS_GUID(): 16 random bytes, as RAW shows them.
void fnSysGuid(sqlite3_context* c, int, sqlite3_value**)
{
    unsigned char bytes[16];
    sqlite3_randomness(sizeof bytes, bytes);
    char hex[33];
    for (size_t i = 0; i < sizeof bytes; ++i) std::snprintf(hex + 2 * i, 3, "%02X", bytes[i]);
    sqlite3_result_text(c, hex, 32, SQLITE_TRANSIENT);
}

void fnDbTimeZone(sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_text(c, "+00:00", -1, SQLITE_STATIC); }

}  // namespace

void registerCharacterFunctions(sqlite3* db)
{
    static const SqlFunctionDef defs[] = {
        {"UPPER", 1, fnCase<LetterCase::Upper>, true},           {"LOWER", 1, fnCase<LetterCase::Lower>, true},
        {"INITCAP", 1, fnCase<LetterCase::Initial>, true},       {"NLS_UPPER", 1, fnCase<LetterCase::Upper>, true},
        {"NLS_UPPER", 2, fnNlsCase<LetterCase::Upper>, true},    {"NLS_LOWER", 1, fnCase<LetterCase::Lower>, true},
        {"NLS_LOWER", 2, fnNlsCase<LetterCase::Lower>, true},    {"NLS_INITCAP", 1, fnCase<LetterCase::Initial>, true},
        {"NLS_INITCAP", 2, fnNlsCase<LetterCase::Initial>, true}, {"ASCII", 1, fnAscii, true},
        {"REVERSE", 1, fnReverse, true},                 {"LENGTHB", 1, fnLengthb, true},
        {"TO_CLOB", 1, fnSame, true},                    {"TO_NCLOB", 1, fnSame, true},
        {"ROWIDTOCHAR", 1, fnSame, true},                {"ROWIDTONCHAR", 1, fnSame, true},
        {"CHARTOROWID", 1, fnSame, true},
        {"UNISTR", 1, fnUnistr, true},                   {"ASCIISTR", 1, fnAsciistr, true},
        {"BITAND", 2, fnBitand, true},                   {"NANVL", 2, fnNanvl, true},
        {"BIN_TO_NUM", -1, fnBinToNum, true},
        {"REMAINDER", 2, fnRemainder, true},             {"WIDTH_BUCKET", 4, fnWidthBucket, true},
        {"ORA_HASH", 1, fnOraHash, true},                {"ORA_HASH", 2, fnOraHash, true},
        {"ORA_HASH", 3, fnOraHash, true},                {"SYS_GUID", 0, fnSysGuid, false},
        {"DBTIMEZONE", 0, fnDbTimeZone, true},
    };
    registerFunctionTable(db, nullptr, defs, std::size(defs));
}

}  // namespace tvx::oracle::sandbox
