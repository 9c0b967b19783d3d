#include "oracle/drivers/sandbox/functions/byte_functions.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "oracle/drivers/sandbox/functions/oracle_format.h"
#include "oracle/drivers/sandbox/functions/sql_function_values.h"
#include "oracle/drivers/sandbox/functions/sql_functions.h"

namespace tvx::oracle::sandbox {
namespace {

// NUMBER's internal bytes: an exponent byte, then base-100 digits (each + 1, or 101 - digit when
// negative, then 102 as the end of a negative number shorter than 20 digits).
std::vector<int> numberBytes(double v)
{
    if (v == 0) return {128};
    bool negative = v < 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", std::fabs(v));
    std::string text = buf;
    if (text.find('e') != std::string::npos) {
        std::snprintf(buf, sizeof buf, "%.40f", std::fabs(v));
        text = buf;
    }
    size_t point = text.find('.');
    std::string ip = text.substr(0, point), fp = point == std::string::npos ? "" : text.substr(point + 1);
    if (ip == "0") ip.clear();
    if (ip.size() % 2) ip.insert(ip.begin(), '0');
    if (fp.size() % 2) fp += '0';
    std::string all = ip + fp;
    int exponent = static_cast<int>(ip.size() / 2) - 1;
    size_t lead = 0;
    while (lead + 2 <= all.size() && all.compare(lead, 2, "00") == 0) lead += 2;
    if (ip.empty()) exponent = -static_cast<int>(lead / 2) - 1;
    all.erase(0, lead);
    while (all.size() >= 2 && all.compare(all.size() - 2, 2, "00") == 0) all.resize(all.size() - 2);
    std::vector<int> bytes = {negative ? 62 - exponent : 193 + exponent};
    for (size_t k = 0; k + 1 < all.size(); k += 2) {
        int pair = (all[k] - '0') * 10 + (all[k + 1] - '0');
        bytes.push_back(negative ? 101 - pair : pair + 1);
    }
    if (negative && bytes.size() < 21) bytes.push_back(102);
    return bytes;
}

struct Internal {
    int type;  // Oracle's type code: 1 VARCHAR2, 2 NUMBER, 12 DATE, 180 TIMESTAMP, 96 CHAR
    std::vector<int> bytes;
};

Internal internalForm(sqlite3_value* v, bool charLiteral)
{
    int t = sqlite3_value_type(v);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) return {2, numberBytes(sqlite3_value_double(v))};
    std::string_view text = textOf(v);
    if (looksLikeIsoDate(text)) {
        DateTime d = *parseIsoDate(text);
        std::vector<int> b = {d.year / 100 + 100, d.year % 100 + 100, d.month, d.day, d.hour + 1, d.minute + 1, d.second + 1};
        if (text.size() == 19) return {12, b};
        for (int shift : {24, 16, 8, 0}) b.push_back((d.fraction >> shift) & 0xFF);
        return {180, b};
    }
    Internal r{charLiteral ? 96 : 1, {}};
    for (char c : text) r.bytes.push_back(static_cast<unsigned char>(c));
    return r;
}

void dump(sqlite3_context* c, int n, sqlite3_value** a, bool charLiteral)
{
    if (isNull(a[0])) return resultText(c, "NULL");
    int base = n > 1 && !isNull(a[1]) ? sqlite3_value_int(a[1]) : 10;
    if (base != 8 && base != 10 && base != 16 && base != 17)
        return resultError(c, 3001, "unimplemented feature: DUMP with the format " + std::to_string(base) + " is not supported by the sandbox database");
    Internal f = internalForm(a[0], charLiteral);
    std::string out = "Typ=" + std::to_string(f.type) + " Len=" + std::to_string(f.bytes.size()) + ": ";
    for (size_t k = 0; k < f.bytes.size(); ++k) {
        char buf[8];
        int b = f.bytes[k];
        if (base == 17 && b >= 32 && b < 127) std::snprintf(buf, sizeof buf, "%c", b);
        else std::snprintf(buf, sizeof buf, base == 8 ? "%o" : base == 10 || base == 17 ? "%d" : "%x", b);
        out += (k ? "," : "") + std::string(buf);
    }
    resultText(c, out);
}

void fnDump(sqlite3_context* c, int n, sqlite3_value** a) { dump(c, n, a, false); }
void fnDumpChar(sqlite3_context* c, int n, sqlite3_value** a) { dump(c, n, a, true); }

void fnVsize(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) return sqlite3_result_null(c);
    Internal f = internalForm(a[0], false);
    // a TIMESTAMP without fractional seconds is kept in 7 bytes
    if (f.type == 180 && f.bytes[7] == 0 && f.bytes[8] == 0 && f.bytes[9] == 0 && f.bytes[10] == 0) f.bytes.resize(7);
    sqlite3_result_int64(c, static_cast<sqlite3_int64>(f.bytes.size()));
}

bool isContinuation(const std::string& s, size_t i) { return i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80; }

// SUBSTRB(s, position [, length]): bytes; a character cut at either end becomes blanks.
void fnSubstrb(sqlite3_context* c, int n, sqlite3_value** a)
{
    for (int i = 0; i < n; ++i)
        if (isNull(a[i])) return sqlite3_result_null(c);
    std::string s(textOf(a[0]));
    long long len = static_cast<long long>(s.size());
    long long pos = static_cast<long long>(std::trunc(sqlite3_value_double(a[1])));
    if (pos == 0) pos = 1;
    if (pos < 0) pos = len + pos + 1;
    if (pos < 1 || pos > len) return sqlite3_result_null(c);
    long long count = len - pos + 1;
    if (n > 2) {
        double k = sqlite3_value_double(a[2]);
        if (k < 1) return sqlite3_result_null(c);
        count = std::min<long long>(count, static_cast<long long>(std::trunc(k)));
    }
    size_t b = static_cast<size_t>(pos - 1), e = b + static_cast<size_t>(count);
    std::string out = s.substr(b, e - b);
    for (size_t k = 0; k < out.size() && isContinuation(s, b + k); ++k) out[k] = ' ';
    if (isContinuation(s, e)) {
        size_t k = out.size();
        while (k > 0 && isContinuation(out, k - 1)) --k;
        if (k > 0) --k;  // the lead byte of the cut character
        for (; k < out.size(); ++k) out[k] = ' ';
    }
    resultText(c, out);
}

// INSTRB(s, sub [, position [, occurrence]]): the byte position of the match.
void fnInstrb(sqlite3_context* c, int n, sqlite3_value** a)
{
    for (int i = 0; i < n; ++i)
        if (isNull(a[i])) return sqlite3_result_null(c);
    std::string s(textOf(a[0])), sub(textOf(a[1]));
    long long pos = n > 2 ? static_cast<long long>(sqlite3_value_double(a[2])) : 1;
    long long occurrence = n > 3 ? static_cast<long long>(sqlite3_value_double(a[3])) : 1;
    if (occurrence < 1) return resultError(c, 1428, "argument '" + std::to_string(occurrence) + "' is out of range");
    long long len = static_cast<long long>(s.size());
    if (pos == 0 || sub.empty() || (pos > 0 && pos > len)) return sqlite3_result_int(c, 0);
    if (pos > 0) {
        for (size_t from = static_cast<size_t>(pos - 1);;) {
            size_t f = s.find(sub, from);
            if (f == std::string::npos) return sqlite3_result_int(c, 0);
            if (--occurrence == 0) return sqlite3_result_int64(c, static_cast<sqlite3_int64>(f) + 1);
            from = f + 1;
        }
    }
    if (len + pos < 0) return sqlite3_result_int(c, 0);
    for (size_t from = static_cast<size_t>(len + pos);;) {
        size_t f = s.rfind(sub, from);
        if (f == std::string::npos) return sqlite3_result_int(c, 0);
        if (--occurrence == 0) return sqlite3_result_int64(c, static_cast<sqlite3_int64>(f) + 1);
        if (f == 0) return sqlite3_result_int(c, 0);
        from = f - 1;
    }
}

}  // namespace

void registerByteFunctions(sqlite3* db, SessionContext* ctx)
{
    static const SqlFunctionDef defs[] = {
        {"DUMP", 1, fnDump, true},          {"DUMP", 2, fnDump, true},       {"SBX_DUMP_CHAR", 1, fnDumpChar, true},
        {"SBX_DUMP_CHAR", 2, fnDumpChar, true}, {"VSIZE", 1, fnVsize, true}, {"SUBSTRB", 2, fnSubstrb, true},
        {"SUBSTRB", 3, fnSubstrb, true},    {"INSTRB", 2, fnInstrb, true},   {"INSTRB", 3, fnInstrb, true},
        {"INSTRB", 4, fnInstrb, true},
    };
    registerFunctionTable(db, ctx, defs, std::size(defs));
}

}  // namespace tvx::oracle::sandbox
