#include "oracle/drivers/sandbox/functions/regexp_functions.h"

#include <sqlite3.h>

#include <cstdio>
#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <string_view>

#include "oracle/drivers/sandbox/functions/sql_function_values.h"
#include "oracle/drivers/sandbox/functions/unicode_text.h"

namespace tvx::oracle::sandbox {
namespace {

// Oracle's pattern as an ECMAScript one: with 'n' the dot matches a line end too, with 'x'
// blanks outside brackets are dropped.
std::wstring patternFor(const std::wstring& p, bool dotAll, bool extended)
{
    std::wstring out;
    bool inBracket = false;
    for (size_t i = 0; i < p.size(); ++i) {
        wchar_t ch = p[i];
        if (ch == L'\\' && i + 1 < p.size()) {
            out += ch;
            out += p[++i];
            continue;
        }
        if (inBracket) {
            if (ch == L']') inBracket = false;
            out += ch;
            continue;
        }
        if (ch == L'[') {
            inBracket = true;
            out += ch;
            if (i + 1 < p.size() && p[i + 1] == L'^') out += p[++i];
            if (i + 1 < p.size() && p[i + 1] == L']') out += p[++i];  // a leading ] is a member
            continue;
        }
        if (extended && (ch == L' ' || ch == L'\t' || ch == L'\n' || ch == L'\r')) continue;
        if (dotAll && ch == L'.') {
            out += L"[\\s\\S]";
            continue;
        }
        out += ch;
    }
    return out;
}

struct Compiled {
    std::wregex re;
    std::string flags;
};
using CompiledPtr = std::shared_ptr<const Compiled>;

// The pattern compiled once per statement when it does not change from row to row; null (with
// the error set) when it is not a valid one.
CompiledPtr compiled(sqlite3_context* c, int argIndex, sqlite3_value* pattern, std::string_view flags)
{
    if (auto* kept = static_cast<CompiledPtr*>(sqlite3_get_auxdata(c, argIndex)); kept && (*kept)->flags == flags) return *kept;
    bool icase = false, dotAll = false, multiline = false, extended = false;
    for (char f : flags) {
        if (f == 'i') icase = true;
        else if (f == 'c') icase = false;
        else if (f == 'n') dotAll = true;
        else if (f == 'm') multiline = true;
        else if (f == 'x') extended = true;
        else {
            resultError(c, 1760, "illegal argument for function");
            return nullptr;
        }
    }
    auto made = std::make_shared<Compiled>();
    made->flags = std::string(flags);
    auto options = std::regex_constants::ECMAScript;
    if (icase) options |= std::regex_constants::icase;
    if (multiline) options |= std::regex_constants::multiline;
    try {
        made->re.imbue(characterLocale());
        made->re.assign(patternFor(decodeUtf8(textOf(pattern)), dotAll, extended), options);
    } catch (const std::regex_error& e) {
        if (e.code() == std::regex_constants::error_paren) resultError(c, 12725, "unmatched parentheses in regular expression");
        else if (e.code() == std::regex_constants::error_brack) resultError(c, 12726, "unmatched bracket in regular expression");
        else resultError(c, 12722, "regular expression internal error");
        return nullptr;
    }
    // SQLite keeps its copy only while the pattern argument stays the same
    sqlite3_set_auxdata(c, argIndex, new CompiledPtr(made), [](void* p) { delete static_cast<CompiledPtr*>(p); });
    return made;
}

// An optional integer argument: its value, `fallback` when absent; false (with the error set)
// when it is below `least`.
bool intArg(sqlite3_context* c, int n, sqlite3_value** a, int index, long long fallback, long long least, long long& out)
{
    out = index < n ? sqlite3_value_int64(a[index]) : fallback;
    if (out < least) {
        resultError(c, 1428, "argument is out of range");
        return false;
    }
    return true;
}

std::string_view flagsArg(int n, sqlite3_value** a, int index) { return index < n && !isNull(a[index]) ? textOf(a[index]) : ""; }

// Where a search may begin: a start after the first character still sees the one before it,
// so ^ and \b judge by the whole text.
std::regex_constants::match_flag_type searchFlags(size_t at)
{
    return at > 0 ? std::regex_constants::match_prev_avail : std::regex_constants::match_default;
}

// The occurrence-th match at or after character `from`; an empty match moves on by one.
bool findMatch(const std::wstring& s, const std::wregex& re, size_t from, long long occurrence, std::wsmatch& m)
{
    size_t at = std::min(from, s.size());
    for (long long k = 1;; ++k) {
        if (at > s.size() || !std::regex_search(s.cbegin() + static_cast<long>(at), s.cend(), m, re, searchFlags(at))) return false;
        if (k == occurrence) return true;
        size_t end = static_cast<size_t>(m[0].second - s.cbegin());
        at = m[0].length() == 0 ? end + 1 : end;
    }
}

void fnRegexpLike(sqlite3_context* c, int n, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    CompiledPtr re = compiled(c, 1, a[1], flagsArg(n, a, 2));
    if (!re) return;
    std::wstring s = decodeUtf8(textOf(a[0]));
    sqlite3_result_int(c, std::regex_search(s, re->re) ? 1 : 0);
}

// REGEXP_REPLACE(source, pattern [, replacement [, position [, occurrence [, match]]]])
void fnRegexpReplace(sqlite3_context* c, int n, sqlite3_value** a)
{
    if (isNull(a[0])) return sqlite3_result_null(c);
    if (isNull(a[1])) return sqlite3_result_value(c, a[0]);
    long long position = 1, occurrence = 0;
    if (!intArg(c, n, a, 3, 1, 1, position) || !intArg(c, n, a, 4, 0, 0, occurrence)) return;
    CompiledPtr re = compiled(c, 1, a[1], flagsArg(n, a, 5));
    if (!re) return;
    std::wstring s = decodeUtf8(textOf(a[0]));
    std::wstring with = n > 2 && !isNull(a[2]) ? decodeUtf8(textOf(a[2])) : std::wstring();
    auto expand = [&](const std::wsmatch& m) {
        std::wstring out;
        for (size_t i = 0; i < with.size(); ++i) {
            if (with[i] == L'\\' && i + 1 < with.size() && with[i + 1] >= L'1' && with[i + 1] <= L'9') {
                size_t group = static_cast<size_t>(with[++i] - L'0');
                if (group < m.size()) out += m[group].str();
            } else if (with[i] == L'\\' && i + 1 < with.size() && with[i + 1] == L'\\') {
                out += with[++i];
            } else {
                out += with[i];
            }
        }
        return out;
    };
    std::wstring out = s.substr(0, std::min(static_cast<size_t>(position - 1), s.size()));
    size_t at = out.size();
    long long seen = 0;
    while (at <= s.size()) {
        std::wsmatch m;
        if (!std::regex_search(s.cbegin() + static_cast<long>(at), s.cend(), m, re->re, searchFlags(at))) break;
        size_t begin = static_cast<size_t>(m[0].first - s.cbegin()), end = static_cast<size_t>(m[0].second - s.cbegin());
        ++seen;
        bool replace = occurrence == 0 || seen == occurrence;
        out.append(s, at, begin - at);
        out += replace ? expand(m) : m[0].str();
        if (end == begin) {
            if (end < s.size()) out += s[end];
            at = end + 1;
        } else {
            at = end;
        }
        if (occurrence != 0 && seen == occurrence) break;
    }
    if (at < s.size()) out.append(s, at, std::wstring::npos);
    std::string r = encodeUtf8(out);
    if (r.empty()) return sqlite3_result_null(c);  // '' is NULL
    sqlite3_result_text(c, r.data(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
}

// REGEXP_SUBSTR(source, pattern [, position [, occurrence [, match [, subexpression]]]])
void fnRegexpSubstr(sqlite3_context* c, int n, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    long long position = 1, occurrence = 1, group = 0;
    if (!intArg(c, n, a, 2, 1, 1, position) || !intArg(c, n, a, 3, 1, 1, occurrence) || !intArg(c, n, a, 5, 0, 0, group)) return;
    CompiledPtr re = compiled(c, 1, a[1], flagsArg(n, a, 4));
    if (!re) return;
    std::wstring s = decodeUtf8(textOf(a[0]));
    std::wsmatch m;
    if (!findMatch(s, re->re, static_cast<size_t>(position - 1), occurrence, m) || static_cast<size_t>(group) >= m.size())
        return sqlite3_result_null(c);
    std::string r = encodeUtf8(m[static_cast<size_t>(group)].str());
    if (r.empty()) return sqlite3_result_null(c);
    sqlite3_result_text(c, r.data(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
}

// REGEXP_INSTR(source, pattern [, position [, occurrence [, return_option [, match [, subexpression]]]]])
void fnRegexpInstr(sqlite3_context* c, int n, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    long long position = 1, occurrence = 1, after = 0, group = 0;
    if (!intArg(c, n, a, 2, 1, 1, position) || !intArg(c, n, a, 3, 1, 1, occurrence) || !intArg(c, n, a, 4, 0, 0, after) ||
        !intArg(c, n, a, 6, 0, 0, group))
        return;
    CompiledPtr re = compiled(c, 1, a[1], flagsArg(n, a, 5));
    if (!re) return;
    std::wstring s = decodeUtf8(textOf(a[0]));
    std::wsmatch m;
    if (!findMatch(s, re->re, static_cast<size_t>(position - 1), occurrence, m) || static_cast<size_t>(group) >= m.size() ||
        !m[static_cast<size_t>(group)].matched)
        return sqlite3_result_int(c, 0);
    const auto& sub = m[static_cast<size_t>(group)];
    auto at = (after ? sub.second : sub.first) - s.cbegin();
    sqlite3_result_int64(c, static_cast<long long>(at) + 1);
}

// REGEXP_COUNT(source, pattern [, position [, match]])
void fnRegexpCount(sqlite3_context* c, int n, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    long long position = 1;
    if (!intArg(c, n, a, 2, 1, 1, position)) return;
    CompiledPtr re = compiled(c, 1, a[1], flagsArg(n, a, 3));
    if (!re) return;
    std::wstring s = decodeUtf8(textOf(a[0]));
    long long count = 0;
    size_t at = static_cast<size_t>(position - 1);
    while (at <= s.size()) {
        std::wsmatch m;
        if (!std::regex_search(s.cbegin() + static_cast<long>(at), s.cend(), m, re->re, searchFlags(at))) break;
        ++count;
        size_t end = static_cast<size_t>(m[0].second - s.cbegin());
        at = m[0].length() == 0 ? end + 1 : end;
    }
    sqlite3_result_int64(c, count);
}

}  // namespace

void registerRegexpFunctions(sqlite3* db)
{
    struct Def {
        const char* name;
        int least, most;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    static const Def defs[] = {
        {"REGEXP_LIKE", 2, 3, fnRegexpLike},     {"REGEXP_REPLACE", 2, 6, fnRegexpReplace},
        {"REGEXP_SUBSTR", 2, 6, fnRegexpSubstr}, {"REGEXP_INSTR", 2, 7, fnRegexpInstr},
        {"REGEXP_COUNT", 2, 4, fnRegexpCount},
    };
    for (const Def& d : defs)
        for (int n = d.least; n <= d.most; ++n)
            sqlite3_create_function_v2(db, d.name, n, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, d.fn, nullptr, nullptr, nullptr);
}

}  // namespace tvx::oracle::sandbox
