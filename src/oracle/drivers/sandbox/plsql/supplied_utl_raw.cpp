// UTL_RAW, UTL_ENCODE and UTL_I18N: RAW values (hexadecimal text, as the sandbox keeps them)
// taken apart, combined and encoded.
#include <sodium.h>

#include <algorithm>

#include "oracle/drivers/sandbox/plsql/supplied_args.h"

namespace tvx::oracle::sandbox::plsql {
namespace {

constexpr int64_t kBigEndian = 1, kLittleEndian = 2;

std::string bytesOf(Engine& e, const Args& a, size_t k) { return unhex(e, a.text(k)); }
PlValue raw(const std::string& bytes) { return PlValue::text(hex(bytes)); }

// AND / OR / XOR byte by byte; the longer value's rest is kept as it is.
std::string bitwise(const std::string& x, const std::string& y, char op)
{
    std::string out = x.size() >= y.size() ? x : y;
    for (size_t k = 0; k < std::min(x.size(), y.size()); ++k) {
        unsigned char a = x[k], b = y[k];
        out[k] = static_cast<char>(op == '&' ? a & b : op == '|' ? a | b : a ^ b);
    }
    return out;
}

std::string fromInteger(int64_t n, int64_t endian)
{
    auto u = static_cast<uint32_t>(static_cast<int32_t>(n));
    std::string out(4, '\0');
    for (int k = 0; k < 4; ++k) out[endian == kLittleEndian ? k : 3 - k] = static_cast<char>(u >> (8 * k) & 0xFF);
    return out;
}

int64_t toInteger(const std::string& b, int64_t endian)
{
    uint32_t u = 0;
    size_t n = std::min<size_t>(4, b.size());
    for (size_t k = 0; k < n; ++k) {
        unsigned char c = b[endian == kLittleEndian ? n - 1 - k : k];
        u = u << 8 | c;
    }
    return static_cast<int32_t>(u);
}

// 0 when equal, else the 1-based position of the first byte that differs; the shorter is
// padded with `pad`.
int64_t compare(const std::string& x, const std::string& y, char pad)
{
    size_t n = std::max(x.size(), y.size());
    for (size_t k = 0; k < n; ++k) {
        char a = k < x.size() ? x[k] : pad, b = k < y.size() ? y[k] : pad;
        if (a != b) return static_cast<int64_t>(k + 1);
    }
    return 0;
}

bool utlRaw(Engine& e, const std::string& proc, const NamePart& p, PlValue& r)
{
    Args a(e, p, {"R", "N", "M"});
    if (proc == "CAST_TO_RAW" || proc == "CAST_TO_NVARCHAR2") r = proc == "CAST_TO_RAW" ? raw(a.text(0)) : PlValue::text(bytesOf(e, a, 0));
    else if (proc == "CAST_TO_VARCHAR2") r = PlValue::text(bytesOf(e, a, 0));
    else if (proc == "LENGTH") r = a.value(0).isNull() ? PlValue() : PlValue::integer(static_cast<int64_t>(bytesOf(e, a, 0).size()));
    else if (proc == "CONCAT") {
        std::string out;
        for (size_t k = 0; k < p.args.size(); ++k) out += a.text(k);
        r = PlValue::text(out);
    } else if (proc == "SUBSTR") {
        std::string bytes = bytesOf(e, a, 0);
        int64_t pos = a.integer(1, 1);
        if (pos == 0 || static_cast<size_t>(std::llabs(pos)) > bytes.size() || (a.has(2) && a.integer(2, 0) < 1))
            e.raise(6502, "PL/SQL: numeric or value error");
        size_t from = pos < 0 ? bytes.size() - static_cast<size_t>(-pos) : static_cast<size_t>(pos - 1);
        r = raw(bytes.substr(from, a.has(2) ? static_cast<size_t>(a.integer(2, 0)) : std::string::npos));
    } else if (proc == "CAST_FROM_BINARY_INTEGER") {
        Args b(e, p, {"N", "ENDIANESS"});
        r = b.value(0).isNull() ? PlValue() : raw(fromInteger(b.integer(0, 0), b.integer(1, kBigEndian)));
    } else if (proc == "CAST_TO_BINARY_INTEGER") {
        Args b(e, p, {"R", "ENDIANESS"});
        r = b.value(0).isNull() ? PlValue() : PlValue::integer(toInteger(bytesOf(e, b, 0), b.integer(1, kBigEndian)));
    } else if (proc == "BIT_AND" || proc == "BIT_OR" || proc == "BIT_XOR") {
        Args b(e, p, {"R1", "R2"});
        if (b.value(0).isNull() || b.value(1).isNull()) r = PlValue();
        else r = raw(bitwise(bytesOf(e, b, 0), bytesOf(e, b, 1), proc == "BIT_AND" ? '&' : proc == "BIT_OR" ? '|' : '^'));
    } else if (proc == "BIT_COMPLEMENT") {
        std::string bytes = bytesOf(e, a, 0);
        for (char& c : bytes) c = static_cast<char>(~c);
        r = raw(bytes);
    } else if (proc == "COMPARE") {
        Args b(e, p, {"R1", "R2", "PAD"});
        std::string pad = b.has(2) ? bytesOf(e, b, 2) : std::string();
        r = PlValue::integer(compare(bytesOf(e, b, 0), bytesOf(e, b, 1), pad.empty() ? '\0' : pad[0]));
    } else if (proc == "REVERSE") {
        std::string bytes = bytesOf(e, a, 0);
        std::reverse(bytes.begin(), bytes.end());
        r = raw(bytes);
    } else if (proc == "COPIES") {
        std::string bytes = bytesOf(e, a, 0), out;
        for (int64_t k = a.integer(1, 0); k > 0; --k) out += bytes;
        r = raw(out);
    } else if (proc == "XRANGE") {
        Args b(e, p, {"START_BYTE", "END_BYTE"});
        std::string from = bytesOf(e, b, 0), to = bytesOf(e, b, 1), out;
        int lo = from.empty() ? 0 : static_cast<unsigned char>(from[0]), hi = to.empty() ? 255 : static_cast<unsigned char>(to[0]);
        for (int k = lo;; k = (k + 1) % 256) {
            out += static_cast<char>(k);
            if (k == hi) break;
        }
        r = raw(out);
    } else {
        return false;
    }
    return true;
}

std::string base64(const std::string& bytes)
{
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return out;
}

// Oracle's BASE64_ENCODE breaks its output into lines of 64 characters.
std::string base64Lines(const std::string& bytes)
{
    std::string flat = base64(bytes), out;
    for (size_t k = 0; k < flat.size(); k += 64) out += (k ? "\r\n" : "") + flat.substr(k, 64);
    return out;
}

std::string unbase64(Engine& e, const std::string& text)
{
    std::string out(text.size(), '\0');
    size_t len = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), "\r\n \t", &len,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        e.raise(6502, "PL/SQL: numeric or value error: invalid base64 input");
    out.resize(len);
    return out;
}

bool utlEncode(Engine& e, const std::string& proc, const NamePart& p, PlValue& r)
{
    if (proc == "BASE64_ENCODE" || proc == "BASE64_DECODE") {
        Args a(e, p, {"R"});
        if (a.value(0).isNull()) return r = PlValue(), true;
        std::string bytes = unhex(e, a.text(0));
        r = raw(proc == "BASE64_ENCODE" ? base64Lines(bytes) : unbase64(e, bytes));
        return true;
    }
    if (proc == "TEXT_ENCODE" || proc == "TEXT_DECODE") {
        Args a(e, p, {"BUF", "ENCODE_CHARSET", "ENCODING"});
        if (a.value(0).isNull()) return r = PlValue(), true;
        if (a.integer(2, 1) != 1) e.raise(6550, "PLS-00999: implementation restriction (may be temporary): UTL_ENCODE." + proc +
                                                    " with QUOTED_PRINTABLE is not supported by the sandbox database");
        r = PlValue::text(proc == "TEXT_ENCODE" ? base64Lines(a.text(0)) : unbase64(e, a.text(0)));
        return true;
    }
    return false;
}

// Characters of the database character set (UTF-8) to bytes of `charset` and back: Unicode
// character sets keep the bytes, single-byte Latin ones hold the first 256 code points.
bool singleByte(const std::string& charset)
{
    std::string c = upperAscii(charset);
    return c.rfind("WE8", 0) == 0 || c == "US7ASCII" || c.rfind("ISO-8859-1", 0) == 0;
}

std::string toLatin(const std::string& utf8)
{
    std::string out;
    for (size_t k = 0; k < utf8.size();) {
        auto c = static_cast<unsigned char>(utf8[k]);
        if (c < 0x80) out += static_cast<char>(c), ++k;
        else if ((c & 0xE0) == 0xC0 && k + 1 < utf8.size()) {
            unsigned cp = (c & 0x1F) << 6 | (static_cast<unsigned char>(utf8[k + 1]) & 0x3F);
            out += static_cast<char>(cp < 256 ? cp : '?');
            k += 2;
        } else {
            out += '?';
            ++k;
            while (k < utf8.size() && (static_cast<unsigned char>(utf8[k]) & 0xC0) == 0x80) ++k;
        }
    }
    return out;
}

std::string fromLatin(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) out += static_cast<char>(c);
        else {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool utlI18n(Engine& e, const std::string& proc, const NamePart& p, PlValue& r)
{
    if (proc == "STRING_TO_RAW") {
        Args a(e, p, {"DATA", "DST_CHARSET"});
        std::string s = a.text(0);
        r = raw(singleByte(a.text(1)) ? toLatin(s) : s);
        return true;
    }
    if (proc == "RAW_TO_CHAR" || proc == "RAW_TO_NCHAR") {
        Args a(e, p, {"DATA", "SRC_CHARSET"});
        std::string bytes = unhex(e, a.text(0));
        r = PlValue::text(singleByte(a.text(1)) ? fromLatin(bytes) : bytes);
        return true;
    }
    return false;
}

}  // namespace

bool suppliedRaw(Engine& e, const std::string& pkg, const std::string& proc, const NamePart& p, PlValue& r)
{
    if (pkg == "UTL_RAW") {
        if (proc == "BIG_ENDIAN" || proc == "LITTLE_ENDIAN" || proc == "MACHINE_ENDIAN")
            return r = PlValue::integer(proc == "BIG_ENDIAN" ? kBigEndian : kLittleEndian), true;
        return utlRaw(e, proc, p, r);
    }
    if (pkg == "UTL_ENCODE") {
        if (proc == "BASE64" || proc == "QUOTED_PRINTABLE") return r = PlValue::integer(proc == "BASE64" ? 1 : 2), true;
        return utlEncode(e, proc, p, r);
    }
    if (pkg == "UTL_I18N") return utlI18n(e, proc, p, r);
    return false;
}

}  // namespace tvx::oracle::sandbox::plsql
