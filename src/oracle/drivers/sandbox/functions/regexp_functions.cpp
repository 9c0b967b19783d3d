#include "oracle/drivers/sandbox/functions/regexp_functions.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "oracle/drivers/sandbox/functions/sql_function_values.h"

namespace tvx::oracle::sandbox {
namespace {

// Bounds of one match: steps of the matcher and its heap (PCRE2 keeps backtracking on the heap,
// never on the stack), so no pattern and no text can exhaust the process.
constexpr uint32_t kMatchLimit = 20'000'000;
constexpr uint32_t kHeapLimitKib = 256 * 1024;

// Oracle's POSIX-style pattern in PCRE2's syntax: with 'x' blanks outside brackets are dropped
// (PCRE2's extended mode would also take # as a comment); an equivalence class [=a=] is its
// character.
std::string patternFor(std::string_view p, bool extended)
{
    std::string out;
    bool inBracket = false;
    for (size_t i = 0; i < p.size(); ++i) {
        char ch = p[i];
        if (ch == '\\' && i + 1 < p.size()) {
            out += ch;
            out += p[++i];
            continue;
        }
        if (inBracket) {
            if (ch == '[' && i + 1 < p.size() && p[i + 1] == '=') {
                size_t close = p.find("=]", i + 2);
                if (close != std::string_view::npos) {
                    std::string_view member = p.substr(i + 2, close - i - 2);
                    for (char m : member) (m == '\\' || m == ']' || m == '^' || m == '-') ? out.append({'\\', m}) : out.append(1, m);
                    i = close + 1;
                    continue;
                }
            }
            if (ch == '[' && i + 1 < p.size() && p[i + 1] == ':') {  // [:alpha:] stays whole
                size_t close = p.find(":]", i + 2);
                if (close != std::string_view::npos) {
                    out.append(p.substr(i, close + 2 - i));
                    i = close + 1;
                    continue;
                }
            }
            if (ch == ']') inBracket = false;
            out += ch;
            continue;
        }
        if (ch == '[') {
            inBracket = true;
            out += ch;
            if (i + 1 < p.size() && p[i + 1] == '^') out += p[++i];
            if (i + 1 < p.size() && p[i + 1] == ']') out += p[++i];  // a leading ] is a member
            continue;
        }
        if (extended && (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r')) continue;
        out += ch;
    }
    return out;
}

struct Compiled {
    pcre2_code* code = nullptr;
    std::string flags;
    ~Compiled() { pcre2_code_free(code); }
};
using CompiledPtr = std::shared_ptr<const Compiled>;

// The Oracle error for a pattern PCRE2 refuses.
void compileError(sqlite3_context* c, int error)
{
    switch (error) {
    case PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS:
    case PCRE2_ERROR_UNMATCHED_CLOSING_PARENTHESIS:
        return resultError(c, 12725, "unmatched parentheses in regular expression");
    case PCRE2_ERROR_MISSING_SQUARE_BRACKET: return resultError(c, 12726, "unmatched bracket in regular expression");
    case PCRE2_ERROR_BAD_SUBPATTERN_REFERENCE: return resultError(c, 12727, "invalid back reference in regular expression");
    case PCRE2_ERROR_CLASS_RANGE_ORDER: return resultError(c, 12728, "invalid range in regular expression");
    case PCRE2_ERROR_UNKNOWN_POSIX_CLASS: return resultError(c, 12729, "invalid character class in regular expression");
    default: return resultError(c, 12722, "regular expression internal error");
    }
}

// The pattern compiled once per statement when it does not change from row to row; null (with
// the error set) when it is not a valid one.
CompiledPtr compiled(sqlite3_context* c, int argIndex, sqlite3_value* pattern, std::string_view flags)
{
    if (auto* kept = static_cast<CompiledPtr*>(sqlite3_get_auxdata(c, argIndex)); kept && (*kept)->flags == flags) return *kept;
    bool icase = false, extended = false;
    uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_DOLLAR_ENDONLY | PCRE2_AUTO_CALLOUT;
    for (char f : flags) {
        if (f == 'i') icase = true;
        else if (f == 'c') icase = false;
        else if (f == 'n') options |= PCRE2_DOTALL;
        else if (f == 'm') options |= PCRE2_MULTILINE;
        else if (f == 'x') extended = true;
        else {
            resultError(c, 1760, "illegal argument for function");
            return nullptr;
        }
    }
    if (icase) options |= PCRE2_CASELESS;
    auto made = std::make_shared<Compiled>();
    made->flags = std::string(flags);
    std::string p = patternFor(textOf(pattern), extended);
    int error = 0;
    PCRE2_SIZE offset = 0;
    made->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p.data()), p.size(), options, &error, &offset, nullptr);
    if (!made->code) {
        compileError(c, error);
        return nullptr;
    }
    // SQLite keeps its copy only while the pattern argument stays the same
    sqlite3_set_auxdata(c, argIndex, new CompiledPtr(made), [](void* v) { delete static_cast<CompiledPtr*>(v); });
    return made;
}

// Called by PCRE2 at every item of the pattern: a break of the session ends the match.
int checkBreak(pcre2_callout_block*, void* data)
{
    auto* counter = static_cast<std::pair<const std::atomic<bool>*, unsigned>*>(data);
    if ((++counter->second & 1023) == 0 && counter->first && counter->first->load(std::memory_order_relaxed))
        return PCRE2_ERROR_CALLOUT;
    return 0;
}

// One search of a text, bounded and breakable; the error is set on the context when it fails.
class Matcher {
public:
    Matcher(sqlite3_context* c, const Compiled& re, std::string_view text) : c_(c), re_(re), text_(text)
    {
        data_ = pcre2_match_data_create_from_pattern(re.code, nullptr);
        mc_ = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(mc_, kMatchLimit);
        pcre2_set_heap_limit(mc_, kHeapLimitKib);
        cancel_.first = static_cast<const std::atomic<bool>*>(sqlite3_user_data(c));
        pcre2_set_callout(mc_, checkBreak, &cancel_);
    }
    ~Matcher()
    {
        pcre2_match_data_free(data_);
        pcre2_match_context_free(mc_);
    }
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;

    // A match at or after byte `from`: true with its groups, false when there is none or on an error (failed()).
    bool find(size_t from)
    {
        if (from > text_.size()) return false;
        int rc = pcre2_match(re_.code, reinterpret_cast<PCRE2_SPTR>(text_.data()), text_.size(), from, 0, data_, mc_);
        if (rc >= 0) return true;
        if (rc == PCRE2_ERROR_NOMATCH) return false;
        failed_ = true;
        if (rc == PCRE2_ERROR_CALLOUT) resultError(c_, 1013, "user requested cancel of current operation");
        else if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_NOMEMORY)
            resultError(c_, 12723, "regular expression too complex");
        else resultError(c_, 12722, "regular expression internal error");
        return false;
    }
    bool failed() const { return failed_; }
    size_t groups() const { return pcre2_get_ovector_count(data_); }
    // Byte range of group g of the last match; npos when it took no part.
    std::pair<size_t, size_t> group(size_t g) const
    {
        PCRE2_SIZE* v = pcre2_get_ovector_pointer(data_);
        if (g >= groups() || v[2 * g] == PCRE2_UNSET) return {std::string_view::npos, std::string_view::npos};
        return {v[2 * g], v[2 * g + 1]};
    }
    // Where the search after the last match goes on: past it, or one character on when it was empty.
    size_t next() const
    {
        auto [b, e] = group(0);
        return b == e ? e + charLength(e) : e;
    }
    size_t charLength(size_t at) const
    {
        size_t n = 1;
        while (at + n < text_.size() && (static_cast<unsigned char>(text_[at + n]) & 0xC0) == 0x80) ++n;
        return n;
    }

private:
    sqlite3_context* c_;
    const Compiled& re_;
    std::string_view text_;
    pcre2_match_data* data_ = nullptr;
    pcre2_match_context* mc_ = nullptr;
    std::pair<const std::atomic<bool>*, unsigned> cancel_{nullptr, 0};
    bool failed_ = false;
};

// Byte offset of the 1-based character position `pos` (the end when past it).
size_t byteAt(std::string_view s, long long pos)
{
    long long n = 1;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        if (n == pos) return i;
        ++n;
    }
    return s.size() + (pos > n ? 1 : 0);
}

// 1-based character position of byte offset `at`.
long long charAt(std::string_view s, size_t at)
{
    long long n = 1;
    for (size_t i = 0; i < at && i < s.size(); ++i) n += (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
    return n;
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

// The occurrence-th match at or after byte `from`.
bool findMatch(Matcher& m, size_t from, long long occurrence)
{
    for (long long k = 1;; ++k) {
        if (!m.find(from)) return false;
        if (k == occurrence) return true;
        from = m.next();
    }
}

void fnRegexpLike(sqlite3_context* c, int n, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    CompiledPtr re = compiled(c, 1, a[1], flagsArg(n, a, 2));
    if (!re) return;
    Matcher m(c, *re, textOf(a[0]));
    bool found = m.find(0);
    if (!m.failed()) sqlite3_result_int(c, found ? 1 : 0);
}

// Oracle's replacement text for one match: \1 .. \9 are its groups, \\ is a backslash.
std::string expand(std::string_view with, std::string_view s, const Matcher& m)
{
    std::string out;
    for (size_t i = 0; i < with.size(); ++i) {
        if (with[i] == '\\' && i + 1 < with.size() && with[i + 1] >= '1' && with[i + 1] <= '9') {
            auto [b, e] = m.group(static_cast<size_t>(with[++i] - '0'));
            if (b != std::string_view::npos) out.append(s.substr(b, e - b));
        } else if (with[i] == '\\' && i + 1 < with.size() && with[i + 1] == '\\') {
            out += with[++i];
        } else {
            out += with[i];
        }
    }
    return out;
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
    std::string_view s = textOf(a[0]);
    std::string_view with = n > 2 && !isNull(a[2]) ? textOf(a[2]) : std::string_view();
    Matcher m(c, *re, s);
    size_t at = std::min(byteAt(s, position), s.size());
    std::string out(s.substr(0, at));
    long long seen = 0;
    while (at <= s.size() && m.find(at)) {
        auto [begin, end] = m.group(0);
        ++seen;
        out.append(s.substr(at, begin - at));
        out += occurrence == 0 || seen == occurrence ? expand(with, s, m) : std::string(s.substr(begin, end - begin));
        size_t next = m.next();
        if (end == begin && end < s.size()) out.append(s.substr(end, next - end));
        at = next;
        if (occurrence != 0 && seen == occurrence) break;
    }
    if (m.failed()) return;
    if (at < s.size()) out.append(s.substr(at));
    resultText(c, out);  // '' is NULL
}

// REGEXP_SUBSTR(source, pattern [, position [, occurrence [, match [, subexpression]]]])
void fnRegexpSubstr(sqlite3_context* c, int n, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    long long position = 1, occurrence = 1, group = 0;
    if (!intArg(c, n, a, 2, 1, 1, position) || !intArg(c, n, a, 3, 1, 1, occurrence) || !intArg(c, n, a, 5, 0, 0, group)) return;
    CompiledPtr re = compiled(c, 1, a[1], flagsArg(n, a, 4));
    if (!re) return;
    std::string_view s = textOf(a[0]);
    Matcher m(c, *re, s);
    if (!findMatch(m, byteAt(s, position), occurrence)) return m.failed() ? void() : sqlite3_result_null(c);
    auto [b, e] = m.group(static_cast<size_t>(group));
    if (b == std::string_view::npos) return sqlite3_result_null(c);
    resultText(c, std::string(s.substr(b, e - b)));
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
    std::string_view s = textOf(a[0]);
    Matcher m(c, *re, s);
    if (!findMatch(m, byteAt(s, position), occurrence)) return m.failed() ? void() : sqlite3_result_int(c, 0);
    auto [b, e] = m.group(static_cast<size_t>(group));
    if (b == std::string_view::npos) return sqlite3_result_int(c, 0);
    sqlite3_result_int64(c, charAt(s, after ? e : b));
}

// REGEXP_COUNT(source, pattern [, position [, match]])
void fnRegexpCount(sqlite3_context* c, int n, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    long long position = 1;
    if (!intArg(c, n, a, 2, 1, 1, position)) return;
    CompiledPtr re = compiled(c, 1, a[1], flagsArg(n, a, 3));
    if (!re) return;
    std::string_view s = textOf(a[0]);
    Matcher m(c, *re, s);
    long long count = 0;
    for (size_t at = byteAt(s, position); at <= s.size() && m.find(at); at = m.next()) ++count;
    if (!m.failed()) sqlite3_result_int64(c, count);
}

}  // namespace

void registerRegexpFunctions(sqlite3* db, const std::atomic<bool>* cancel)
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
    void* data = const_cast<std::atomic<bool>*>(cancel);
    for (const Def& d : defs)
        for (int n = d.least; n <= d.most; ++n)
            sqlite3_create_function_v2(db, d.name, n, SQLITE_UTF8 | SQLITE_DETERMINISTIC, data, d.fn, nullptr, nullptr, nullptr);
}

}  // namespace tvx::oracle::sandbox
